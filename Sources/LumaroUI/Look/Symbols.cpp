#include "LumaroUI/Look/Symbols.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>
#include <mutex>

// The resources live in this static library; a library's resources register only when asked to.
static void registerSymbolResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(Symbols);
        return true;
    }();
    (void)registered;
}

namespace lumaro::Symbols {

namespace {

QString resourcePath(std::string_view name) {
    registerSymbolResources();
    return QStringLiteral(":/lumaro/symbols/") + QString::fromUtf8(name.data(), qsizetype(name.size())) +
           QStringLiteral(".svg");
}

} // namespace

bool exists(std::string_view name) {
    return !name.empty() && QFile::exists(resourcePath(name));
}

QStringList names() {
    registerSymbolResources();
    QStringList result;
    const QStringList files = QDir(QStringLiteral(":/lumaro/symbols")).entryList({QStringLiteral("*.svg")});
    for (const QString& file : files) {
        result.append(file.chopped(4));
    }
    return result;
}

double side(double size) {
    return size * 1.25;
}

namespace {

// Tags repaint with every tick of their countdown; the symbols they show are drawn once per name,
// colour and pixel size and kept.
QImage rendered(std::string_view name, const QColor& color, QSize pixels) {
    static std::mutex lock;
    static QHash<QString, QImage> cache;
    const QString key = QString::fromUtf8(name.data(), qsizetype(name.size())) + u'|' +
                        QString::number(color.rgba64(), 16) + u'|' + QString::number(pixels.width()) + u'x' +
                        QString::number(pixels.height());
    const std::lock_guard guard(lock);
    if (const auto found = cache.constFind(key); found != cache.constEnd()) {
        return *found;
    }
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid()) {
        return {};
    }
    // Drawn black on a layer of its own, then coloured through its own coverage, so strokes that
    // overlap do not darken and the colour's opacity applies once to the whole symbol.
    QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter ink(&layer);
        ink.setRenderHint(QPainter::Antialiasing);
        renderer.render(&ink, QRectF(QPointF(0, 0), QSizeF(pixels)));
        ink.setCompositionMode(QPainter::CompositionMode_SourceIn);
        ink.fillRect(layer.rect(), color);
    }
    if (cache.size() >= 512) {
        cache.clear();
    }
    cache.insert(key, layer);
    return layer;
}

} // namespace

void paint(QPainter& painter, std::string_view name, const QRectF& rect, const QColor& color) {
    if (!exists(name) || rect.isEmpty()) {
        return;
    }
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels(int(std::ceil(rect.width() * ratio)), int(std::ceil(rect.height() * ratio)));
    QImage layer = rendered(name, color, pixels);
    if (layer.isNull()) {
        return;
    }
    layer.setDevicePixelRatio(ratio);
    painter.drawImage(rect.topLeft(), layer);
}

QImage image(std::string_view name, const QColor& color, double size, double devicePixelRatio) {
    if (!exists(name)) {
        return {};
    }
    const double logical = side(size);
    const int pixels = int(std::ceil(logical * devicePixelRatio));
    QImage result(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    result.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&result);
    paint(painter, name, QRectF(0, 0, logical, logical), color);
    return result;
}

} // namespace lumaro::Symbols
