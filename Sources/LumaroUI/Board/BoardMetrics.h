#pragma once

#include "LumaroCore/Records/BoardEdge.h"
#include "LumaroUI/Screen/ScreenGeometry.h"

namespace lumaro::BoardMetrics {

// The board's fixed sizes, in points.
inline constexpr double listHeight = 372;   // the tallest list area
inline constexpr double shadowMargin = 44;  // window margin on the sides facing away from the edge
inline constexpr double shadowDrop = 8;     // how far the shadow falls below the board
inline constexpr double flare = 18;         // width of an attached board's flared foot
inline constexpr double tabWidth = 300;     // closed tab on the bottom and top edges
inline constexpr double tabHeight = 44;     // closed tab's height
inline constexpr double openWidth = 780;    // open board
inline constexpr double sideTabWidth = 112; // closed tab on the left and right edges

// The board's width without the window margins: the content, and on the bottom and top edges room for
// the two feet.
[[nodiscard]] inline double closedFrameWidth(BoardEdge edge) {
    return edge.isSide() ? sideTabWidth : tabWidth + 2 * flare;
}
[[nodiscard]] inline double openFrameWidth(BoardEdge edge) {
    return edge.isSide() ? openWidth : openWidth + 2 * flare;
}

// The board's own rectangle inside a window frame with these margins.
[[nodiscard]] inline ScreenRect boardRect(ScreenRect window, EdgeInsets margins) {
    return {window.minX() + margins.leading, window.minY() + margins.bottom,
            window.width - margins.leading - margins.trailing, window.height - margins.top - margins.bottom};
}

} // namespace lumaro::BoardMetrics
