#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

namespace lumaro {

// What the preview window shows for one file: a picture, the start of a text, or only its facts.
// Only regular files are read, opened without blocking, so a FIFO or a device never hangs the board.
struct PreviewContent {
    enum class Kind { image, text, facts };

    Kind kind = Kind::facts;
    QString name;
    std::int64_t size = 0;
    QString mimeName; // the kind as people read it
    QImage image;
    QString text;

    static constexpr std::int64_t textBytes = 64 * 1024;
    static constexpr int imageLimitMB = 256;

    // Nothing for what is not a regular file or cannot be opened.
    [[nodiscard]] static std::optional<PreviewContent> load(const std::string& path);
};

} // namespace lumaro
