#pragma once

#include <QFont>

// Fonts sized in points, where a point is one logical pixel: sizes go through setPixelSize, so a
// 13-point font is 13 px tall whatever the screen's DPI setting says.
namespace lumaro::Font {

// The desktop's proportional font at that size and weight.
[[nodiscard]] QFont system(double size, QFont::Weight weight = QFont::Normal);

// The desktop's fixed-width font at that size and weight: the board's words and the split-flap cells.
[[nodiscard]] QFont board(double size, QFont::Weight weight = QFont::Normal);

// Qt takes whole pixel sizes only; half points round to the nearer pixel, halves upward.
[[nodiscard]] int pixelSize(double size);

} // namespace lumaro::Font
