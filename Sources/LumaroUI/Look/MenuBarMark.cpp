#include "LumaroUI/Look/MenuBarMark.h"

#include "LumaroUI/Look/Font.h"
#include "LumaroUI/Look/Symbols.h"

#include <QFontDatabase>
#include <QPainter>
#include <QTransform>
#include <cmath>
#include <span>

namespace lumaro::MenuBarMark {

namespace {

constexpr double tileGap = 1.5;
constexpr double barHeight = 1.75;
constexpr double barGap = 2.0;
constexpr double lineHeight = 0.6;
constexpr double tileRadius = 2;
constexpr double letterSize = 9.5;

// The letter's glyph outline, upright in y-up coordinates, or empty when the font lacks it.
QPainterPath glyphOutline(const QRawFont& font, const QString& letter) {
    if (!font.isValid() || letter.isEmpty()) {
        return {};
    }
    const QList<quint32> glyphs = font.glyphIndexesForString(letter.left(1));
    if (glyphs.isEmpty() || glyphs.front() == 0) {
        return {};
    }
    const QPainterPath outline = font.pathForGlyph(glyphs.front());
    if (outline.isEmpty()) {
        return {};
    }
    return QTransform::fromScale(1, -1).map(outline);
}

// The letters as Noto Sans Mono Bold, the usual bold fixed-width font, outlines them at 9.5 px, upright
// in y-up coordinates. Kept here, so the tray's first picture does not wait for the font database.
struct OutlinePoint {
    QPainterPath::ElementType type;
    double x;
    double y;
};
constexpr auto M = QPainterPath::MoveToElement;
constexpr auto Ln = QPainterPath::LineToElement;
constexpr auto C = QPainterPath::CurveToElement;
constexpr auto D = QPainterPath::CurveToDataElement;
constexpr OutlinePoint outlineL[] = {
    {M, 0.8594, 0.0000}, {Ln, 0.8594, 6.7812}, {Ln, 2.2344, 6.7812}, {Ln, 2.2344, 1.2188},
    {Ln, 5.0312, 1.2188}, {Ln, 5.0312, 0.0000}, {Ln, 0.8594, 0.0000},
};
constexpr OutlinePoint outlineU[] = {
    {M, 2.8281, -0.0938}, {C, 2.0469, -0.0938}, {D, 1.4505, 0.1146}, {D, 1.0391, 0.5312},
    {C, 0.6276, 0.9479}, {D, 0.4219, 1.5417}, {D, 0.4219, 2.3125}, {Ln, 0.4219, 6.7812},
    {Ln, 1.8125, 6.7812}, {Ln, 1.8125, 2.5469}, {C, 1.8125, 2.0156}, {D, 1.8958, 1.6406},
    {D, 2.0625, 1.4219}, {C, 2.2292, 1.2031}, {D, 2.4948, 1.0938}, {D, 2.8594, 1.0938},
    {C, 3.2240, 1.0938}, {D, 3.4870, 1.2083}, {D, 3.6484, 1.4375}, {C, 3.8099, 1.6667},
    {D, 3.8906, 2.0417}, {D, 3.8906, 2.5625}, {Ln, 3.8906, 6.7812}, {Ln, 5.2812, 6.7812},
    {Ln, 5.2812, 2.3125}, {C, 5.2812, 1.5729}, {D, 5.0781, 0.9870}, {D, 4.6719, 0.5547},
    {C, 4.2656, 0.1224}, {D, 3.6510, -0.0938}, {D, 2.8281, -0.0938},
};

QPainterPath outline(std::span<const OutlinePoint> points) {
    QPainterPath path;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const OutlinePoint& p = points[i];
        if (p.type == M) {
            path.moveTo(p.x, p.y);
        } else if (p.type == Ln) {
            path.lineTo(p.x, p.y);
        } else if (p.type == C && i + 2 < points.size()) {
            path.cubicTo(p.x, p.y, points[i + 1].x, points[i + 1].y, points[i + 2].x, points[i + 2].y);
            i += 2;
        }
    }
    return path;
}

// The mark with the given letter outlines (y-up), each centred in its tile; an empty one leaves its
// tile whole.
QPainterPath markWith(const QRectF& rect, const std::array<QPainterPath, 2>& outlines);

} // namespace

QRawFont letterFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setWeight(QFont::Bold);
    QRawFont raw = QRawFont::fromFont(font);
    raw.setPixelSize(letterSize);
    return raw;
}

QPainterPath path(const QRectF& rect) {
    static const std::array<QPainterPath, 2> outlines{outline(outlineL), outline(outlineU)};
    return markWith(rect, outlines);
}

QPainterPath path(const QRectF& rect, const QRawFont& font, std::array<QString, 2> tileLetters) {
    return markWith(rect, {glyphOutline(font, tileLetters[0]), glyphOutline(font, tileLetters[1])});
}

namespace {

QPainterPath markWith(const QRectF& rect, const std::array<QPainterPath, 2>& outlines) {
    // Worked in y-up coordinates with the rectangle's minimum y at its bottom edge, then flipped once
    // into Qt's y-down space at the end.
    const double w = rect.width();
    const double h = rect.height();
    const double minX = rect.left();
    const double minY = rect.top();
    const double maxY = rect.top() + h;
    const double tileWidth = (w - tileGap) * 0.5;
    const double tileHeight = h - barHeight - barGap;
    const double tilesBottom = maxY - tileHeight;

    QPainterPath tiles;
    QPainterPath cuts;
    cuts.addRect(QRectF(minX, maxY - 0.5 * tileHeight - lineHeight / 2, w, lineHeight));
    for (std::size_t i = 0; i < 2; ++i) {
        const QRectF tile(minX + double(i) * (tileWidth + tileGap), tilesBottom, tileWidth, tileHeight);
        QPainterPath rounded;
        rounded.addRoundedRect(tile, tileRadius, tileRadius);
        tiles = tiles.united(rounded);
        const QPainterPath& letter = outlines[i];
        if (letter.isEmpty()) {
            continue;
        }
        const QRectF box = letter.boundingRect();
        cuts = cuts.united(letter.translated(tile.center() - box.center()));
    }
    const double barWidth = w * 0.55;
    QPainterPath bar;
    bar.addRoundedRect(QRectF(rect.center().x() - barWidth / 2, minY, barWidth, barHeight), barHeight / 2,
                       barHeight / 2);
    QPainterPath mark = tiles.subtracted(cuts).united(bar);
    mark.setFillRule(Qt::WindingFill);

    // y-up to y-down: y' = top + bottom - y.
    const QTransform flip(1, 0, 0, -1, 0, rect.top() + rect.bottom());
    return flip.map(mark);
}

} // namespace

bool paint(QPainter& painter, const QRectF& rect, const QColor& color) {
    if (!painter.isActive()) {
        return false;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path(rect), color);
    painter.restore();
    return true;
}

QString badgeText(int count) {
    return count > badgeMost ? QStringLiteral("99+") : QString::number(count);
}

QImage icon(const IconRequest& request) {
    const double side = double(std::max(request.side, 1));
    const int pixels = int(std::ceil(side * request.devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(request.devicePixelRatio);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (request.symbol.isEmpty()) {
        // The mark keeps its 18 × 16 proportions, centred in the square.
        const double scale = side / size.width();
        const QSizeF drawn(size.width() * scale, size.height() * scale);
        const QRectF box(QPointF((side - drawn.width()) / 2, (side - drawn.height()) / 2), drawn);
        painter.save();
        painter.translate(box.topLeft());
        painter.scale(scale, scale);
        // The mark's outline comes from joining and cutting paths, the dearest part of the picture; the
        // badge changes far more often than the mark.
        static const QPainterPath mark = path(QRectF(QPointF(0, 0), size));
        painter.fillPath(mark, request.color);
        painter.restore();
    } else {
        Symbols::paint(painter, request.symbol.toStdString(), QRectF(0, 0, side, side), request.color);
    }

    if (request.count > 0) {
        const QString text = badgeText(request.count);
        QFont font = Font::board(side * 0.42, QFont::Bold);
        const QFontMetricsF metrics(font);
        double cell = 0;
        for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
            cell = std::max(cell, metrics.horizontalAdvance(QChar(digit)));
        }
        const double height = std::ceil(side * 0.5);
        const double width = std::max(height, cell * double(text.size()) + height * 0.5);
        const QRectF badge(side - width, side - height, width, height);
        // A clear ring parts the badge from what lies under it; the digits are cut out of the badge,
        // so the whole icon stays one colour as tray hosts expect.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        const double ring = std::max(1.0, side / 22);
        painter.drawRoundedRect(badge.adjusted(-ring, -ring, ring, ring), height / 2 + ring,
                                height / 2 + ring);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setBrush(request.color);
        painter.drawRoundedRect(badge, height / 2, height / 2);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.setFont(font);
        painter.setPen(Qt::black);
        double x = badge.center().x() - cell * double(text.size()) / 2;
        for (QChar c : text) {
            painter.drawText(QRectF(x, badge.top(), cell, badge.height()), Qt::AlignCenter, QString(c));
            x += cell;
        }
    }
    return image;
}

} // namespace lumaro::MenuBarMark
