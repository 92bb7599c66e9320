/*
 * Flips a rectangle into window coordinates, then rounds its position and its size to whole
 * pixels, each number on its own.
 */
#include "LumaroUI/Screen/ScreenGeometry.h"

#include <cmath>

namespace lumaro {

QRect ScreenFlip::toWindowPixels(const ScreenRect& rect) const {
    const QRectF window = toWindow(rect);
    return {static_cast<int>(std::lround(window.x())), static_cast<int>(std::lround(window.y())),
            static_cast<int>(std::lround(window.width())), static_cast<int>(std::lround(window.height()))};
}

} // namespace lumaro
