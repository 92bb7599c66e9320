#pragma once

#include <QDBusConnection>
#include <QUrl>
#include <functional>
#include <string>

namespace lumaro::desktop {

// The file URL of a path, built from its bytes: a name that is not UTF-8 keeps every byte, which a
// trip through QString would replace.
[[nodiscard]] QUrl fileUrl(const std::string& path);

// Shows files in the user's file manager.
class FileManager final {
public:
    // `open` opens a URL with the desktop's default application (QDesktopServices::openUrl in the
    // application); it is used when no file manager answers on the bus.
    FileManager(QDBusConnection bus, std::function<bool(const QUrl&)> open);

    // Asks the file manager to show the folder holding `path` with it selected; without one that
    // answers, opens the folder. Returns at once; the answer is awaited on the main thread.
    void reveal(const std::string& path) const;

private:
    QDBusConnection bus_;
    std::function<bool(const QUrl&)> open_;
};

} // namespace lumaro::desktop
