#include "LumaroUI/Look/Font.h"

#include <QFontDatabase>
#include <algorithm>
#include <cmath>

namespace lumaro::Font {
namespace {

QFont sized(QFont font, double size, QFont::Weight weight) {
    const double px = std::max(size, 1.0);
    // Qt hands its font engines whole pixel sizes only, points included (it rounds them). A half
    // point is the nearest whole pixel size, stretched across to the size asked for, so lines measure
    // and cut where a 12.5-point line would; the height differs by half a pixel at most.
    const int whole = int(std::floor(px + 0.5));
    font.setPixelSize(whole);
    if (px != double(whole)) font.setStretch(int(std::lround(100.0 * px / double(whole))));
    font.setWeight(weight);
    return font;
}

} // namespace

double pixels(const QFont& font) {
    const int stretch = font.stretch();
    const double across = stretch > 0 ? stretch / 100.0 : 1.0;
    return font.pixelSize() * across;
}

QFont system(double size, QFont::Weight weight) {
    return sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), size, weight);
}

QFont board(double size, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    // Cells of equal width are the point of this font; kerning would pull pairs together.
    font.setKerning(false);
    return sized(font, size, weight);
}

} // namespace lumaro::Font
