#include "Lumaro/Panels/PanelSnapshot.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>
#include <QSaveFile>
#include <QWidget>

namespace lumaro::PanelSnapshot {

QByteArray png(QWidget& window) {
    if (window.width() <= 0 || window.height() <= 0) return {};
    const QImage image = window.grab().toImage();
    if (image.isNull()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) return {};
    return bytes;
}

bool writeFile(const std::string& path, const QByteArray& bytes) {
    if (bytes.isEmpty()) return false;
    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace lumaro::PanelSnapshot
