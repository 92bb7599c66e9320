#include "LumaroUI/Look/Font.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace lumaro::Font {
namespace {

// The DPI Qt turns a widget's points into pixels with: the screen's logical DPI (X11 has one for
// every screen, Xft.dpi or 96).
double logicalDpi() {
    const QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return dpi > 0 ? dpi : 96.0;
}

QFont sized(QFont font, double size, QFont::Weight weight) {
    const double px = std::max(size, 1.0);
    // setPixelSize takes whole pixels only; a half point goes in as points at the logical DPI, which
    // Qt turns back into exactly that many pixels.
    if (px == std::floor(px))
        font.setPixelSize(int(px));
    else
        font.setPointSizeF(px * 72.0 / logicalDpi());
    font.setWeight(weight);
    return font;
}

} // namespace

double pixels(const QFont& font) {
    if (font.pixelSize() > 0) return font.pixelSize();
    return font.pointSizeF() * logicalDpi() / 72.0;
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
