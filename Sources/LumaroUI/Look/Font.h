#pragma once

#include <QFont>

// Fonts sized in points, where a point is one logical pixel: a 13-point font is 13 px tall whatever
// the screen's DPI setting says, and a 12.5-point font measures 12.5 px across, not 13.
namespace lumaro::Font {

// The desktop's proportional font at that size and weight.
[[nodiscard]] QFont system(double size, QFont::Weight weight = QFont::Normal);

// The desktop's fixed-width font at that size and weight: the board's words and the split-flap cells.
[[nodiscard]] QFont board(double size, QFont::Weight weight = QFont::Normal);

// The size in logical pixels a font takes across: its pixel size, stretched.
[[nodiscard]] double pixels(const QFont& font);

} // namespace lumaro::Font
