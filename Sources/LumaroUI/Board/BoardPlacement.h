#pragma once

#include "LumaroCore/Records/BoardEdge.h"
#include "LumaroUI/Board/BoardMetrics.h"
#include "LumaroUI/Screen/ScreenGeometry.h"

namespace lumaro {

// Where the board's window sits on one edge of one screen. The board is attached (flush with the
// screen's edge) unless a desktop panel or dock takes that edge, in which case it floats just inside the
// visible frame; on the top edge it hangs below the top bar and counts as attached. The window is larger than
// the board by transparent margins that hold its shadow; a margin shrinks where the screen ends. All frames
// are in screen coordinates (y up); `screen` is a screen's whole frame and `visible` the part left to
// windows.
struct BoardPlacement {
    BoardEdge edge;
    bool attached = true;
    EdgeInsets margins;
    double listHeight = BoardMetrics::listHeight;
    // The line the board stands on: a y on the bottom and top edges, an x on the left and right ones.
    double anchor = 0;

    // How far a floating board keeps from the visible frame's edge.
    static constexpr double dockGap = 10;

    BoardPlacement(BoardEdge onEdge, ScreenRect screen, ScreenRect visible);

    // The usual margins for an edge, without the trimming at the screen's end.
    [[nodiscard]] static EdgeInsets standardMargins(BoardEdge edge, bool attached);
    // While dragged the board is detached and sits on the visible frame's own edge line.
    [[nodiscard]] static BoardPlacement dragging(BoardEdge edge, ScreenRect visible);
    // The edge nearest to a point; ties go to bottom, then top, then left. A point outside the visible
    // frame picks the edge it crossed.
    [[nodiscard]] static BoardEdge nearestEdge(ScreenPoint point, ScreenRect visible);
    // Where along an edge a point lies, as a fraction (0 to 1) of the whole screen's extent.
    [[nodiscard]] static double offset(ScreenPoint point, BoardEdge along, ScreenRect screen);

    [[nodiscard]] ScreenRect boardRect(ScreenRect window) const {
        return BoardMetrics::boardRect(window, margins);
    }

    // The window frame of a resting board; `size` is the whole window's, margins included. The board's
    // centre goes to `offset` of the screen's extent, but a board that fits never leaves the visible
    // frame, nor the window the screen. A board too long for the room is centred on it.
    [[nodiscard]] ScreenRect windowFrame(ScreenSize size, double offset, ScreenRect screen,
                                         ScreenRect visible) const;
    // The window frame of a board centred on a moving point, kept within the visible frame.
    [[nodiscard]] ScreenRect windowFrame(ScreenSize size, ScreenPoint middle, ScreenRect visible) const;

    bool operator==(const BoardPlacement&) const = default;
};

} // namespace lumaro
