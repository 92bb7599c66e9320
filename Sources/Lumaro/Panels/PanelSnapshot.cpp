/*
 * Turns a window into PNG bytes in memory and puts bytes on disk, with no state kept between the
 * two. An empty array reports a failed picture, and the writing half refuses it, so passing the
 * result straight on cannot replace an earlier file with nothing.
 */
#include "Lumaro/Panels/PanelSnapshot.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QSaveFile>
#include <QWidget>

namespace lumaro::PanelSnapshot {

QByteArray png(QWidget& window) {
    if (window.width() <= 0 || window.height() <= 0) return {};
    QImage image = window.grab().toImage();
    if (image.isNull()) return {};
    // Without a compositor the window is cut to its outline; the picture shows only what is on screen,
    // not the background that the cut hides.
    if (const QRegion mask = window.mask(); !mask.isEmpty()) {
        QImage cut(image.size(), QImage::Format_ARGB32_Premultiplied);
        // The mask counts in window units. At a ratio of 2 a 300 by 200 window grabs as 600 by 400
        // pixels, and with this set the clip below still fits.
        cut.setDevicePixelRatio(image.devicePixelRatio());
        cut.fill(Qt::transparent);
        QPainter painter(&cut);
        painter.setClipRegion(mask);
        painter.drawImage(0, 0, image);
        painter.end();
        image = cut;
    }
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
    // A short write, or the -1 of an error, drops the new data and leaves the earlier file in
    // place.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace lumaro::PanelSnapshot
