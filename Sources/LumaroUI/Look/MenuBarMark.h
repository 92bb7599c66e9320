#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRawFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <array>

class QPainter;

// Lumaro's own mark for the tray: two rounded tiles, each with a letter cut out and both split by a
// thin line, above a short rounded bar. Drawn from paths, so it is sharp at every size.
namespace lumaro::MenuBarMark {

// The mark's natural size in points.
inline constexpr QSizeF size{18, 16};
inline constexpr std::array<char16_t, 2> letters{u'L', u'U'};

// The letters' font: the desktop's bold fixed-width font at 9.5 points.
[[nodiscard]] QRawFont letterFont();

// The mark's outline filling `rect` (Qt's coordinates, y down). Gaps, line and bar heights, radii and
// letter size keep their point sizes at any rectangle; only the tiles and the bar's width grow.
[[nodiscard]] QPainterPath path(const QRectF& rect);

// The same with the letters from another font or other letters; a letter the font lacks leaves its
// tile whole but for the split line.
[[nodiscard]] QPainterPath path(const QRectF& rect, const QRawFont& font, std::array<QString, 2> tileLetters);

// Fills the mark into `rect` in `color`; false, drawing nothing, when the painter is not painting.
[[nodiscard]] bool paint(QPainter& painter, const QRectF& rect, const QColor& color);

// The tray's picture: the mark, or a bundled symbol in its place (a warning, a pause), in one colour,
// with the number of waiting files on a badge in the lower right corner when `count` is above 0.
struct IconRequest {
    QString symbol; // empty: the mark
    int count = 0;
    QColor color;  // the colour scheme's text colour
    int side = 22; // logical pixels of the square icon
    double devicePixelRatio = 1;

    bool operator==(const IconRequest&) const = default;
};

[[nodiscard]] QImage icon(const IconRequest& request);

// The largest count the badge spells out; any larger reads "99+".
inline constexpr int badgeMost = 99;

// The badge's text: the count, or "99+" beyond what fits.
[[nodiscard]] QString badgeText(int count);

} // namespace lumaro::MenuBarMark
