/*
 * Asks the file manager over D-Bus to select a path, and falls back to opening its parent folder
 * through the supplied callback, at once without a bus connection or later when the asynchronous
 * call fails.
 */
#include "Platform/Desktop/FileManager.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>

namespace lumaro::desktop {

QUrl fileUrl(const std::string& path) {
    // Unreserved characters and "/" stay; every other byte is percent-encoded.
    const QByteArray encoded = QByteArray::fromStdString(path).toPercentEncoding("/");
    return QUrl::fromEncoded("file://" + encoded, QUrl::StrictMode);
}

FileManager::FileManager(QDBusConnection bus, std::function<bool(const QUrl&)> open)
    : bus_(std::move(bus)), open_(std::move(open)) {}

void FileManager::reveal(const std::string& path) const {
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    const auto slash = folder.rfind('/');
    // Trailing slashes are gone by now, so "/a/b/" gives "/a"; "/a" and a name without a slash
    // both give "/".
    folder = slash == 0 || slash == std::string::npos ? std::string("/") : folder.substr(0, slash);
    const QUrl folderUrl = fileUrl(folder);

    auto message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    message << QStringList{QString::fromLatin1(fileUrl(path).toEncoded())} << QString();
    if (!bus_.isConnected()) {
        (void)open_(folderUrl);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, 5000));
    // The callback and URL are copied because the reply, or an error after 5000 ms, can come once
    // this object is gone; the watcher then deletes itself.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [open = open_, folderUrl](QDBusPendingCallWatcher* call) {
                         if (call->isError()) {
                             (void)open(folderUrl);
                         }
                         call->deleteLater();
                     });
}

} // namespace lumaro::desktop
