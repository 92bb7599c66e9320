#include "Lumaro/Panels/PreviewContent.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QStringDecoder>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro {

std::optional<PreviewContent> PreviewContent::load(const std::string& path) {
    // Non-blocking, and checked through the descriptor itself, so the file cannot be swapped for a
    // FIFO between the check and the read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    PreviewContent content;
    content.name = QFileInfo(QFile::decodeName(path.c_str())).fileName();
    content.size = std::int64_t(st.st_size);
    const QByteArray head = file.peek(textBytes);
    const QMimeType mime = QMimeDatabase().mimeTypeForFileNameAndData(content.name, head);
    content.mimeName = mime.comment();

    if (mime.name().startsWith(QStringLiteral("image/"))) {
        QImageReader reader(&file);
        reader.setAllocationLimit(imageLimitMB);
        reader.setAutoTransform(true);
        // A header claiming a huge picture is refused by the limit before any pixel is read.
        if (QImage image = reader.read(); !image.isNull()) {
            content.kind = Kind::image;
            content.image = std::move(image);
        }
        return content;
    }
    if (mime.inherits(QStringLiteral("text/plain"))) {
        QStringDecoder decode(QStringDecoder::Utf8);
        content.kind = Kind::text;
        content.text = decode(head);
    }
    return content;
}

} // namespace lumaro
