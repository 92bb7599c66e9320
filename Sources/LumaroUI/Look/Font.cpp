#include "LumaroUI/Look/Font.h"

#include <QFontDatabase>
#include <algorithm>
#include <cmath>

namespace lumaro::Font {

int pixelSize(double size) {
    return std::max(1, int(std::floor(size + 0.5)));
}

namespace {

QFont sized(QFont font, double size, QFont::Weight weight) {
    font.setPixelSize(pixelSize(size));
    font.setWeight(weight);
    return font;
}

} // namespace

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
