/*
 * Works out where the board's window goes, in coordinates whose y grows upward. The constructor
 * turns a screen's two frames into a line for the board to stand on, the margins around the board
 * and the list's height; both windowFrame overloads then use those margins. While the board is
 * dragged, nearestEdge picks an edge from a point and dragging builds a placement for it. The
 * offset function turns a point into a fraction of the screen, which the first windowFrame
 * multiplies back by the same extent. Both overloads place the board itself first and add the
 * margins around it last.
 */
#include "LumaroUI/Board/BoardPlacement.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lumaro {
namespace {

// A visible frame this close to the screen's edge is an auto-hiding panel's sliver, not a panel.
constexpr double attachSlack = 8;
// Room below the board wherever its lower side is not flush, so boards attached to the top, left
// or right edge use it too.
constexpr double floatingBottomMargin = 60;
constexpr double minListHeight = 220;

double clampMargin(double distance, double most) {
    return std::min(std::max(distance, 0.0), most);
}

// Positions follow whole points; a half goes away from zero.
double whole(double value) {
    return std::round(value);
}

// The start of a run of `length` along one axis, centred on `centre` but kept within lo...hi; centred
// on lo...hi when it does not fit.
double startWithin(double centre, double length, double lo, double hi) {
    // Too long a run sticks out equally at both ends: 500 within 0...400 starts at -50.
    if (hi - lo < length) return whole((lo + hi - length) / 2);
    // Rounding comes before the limits, so a run pushed against a limit lies exactly on it, even
    // when that limit is not a whole number.
    double start = whole(centre - length / 2);
    if (start <= lo) start = lo;
    if (start > hi - length) start = hi - length;
    return start;
}

} // namespace

BoardPlacement::BoardPlacement(BoardEdge onEdge, ScreenRect screen, ScreenRect visible) : edge(onEdge) {
    double distance = 0; // from the screen's edge to the anchor
    switch (edge) {
    case BoardEdge::bottom:
        attached = visible.minY() - screen.minY() <= attachSlack;
        anchor = attached ? screen.minY() : visible.minY() + dockGap;
        distance = anchor - screen.minY();
        break;
    case BoardEdge::left:
        // A sliver of up to 8 still counts as attached, and the anchor is then the screen's own
        // edge, not the visible frame's.
        attached = visible.minX() - screen.minX() <= attachSlack;
        anchor = attached ? screen.minX() : visible.minX() + dockGap;
        distance = anchor - screen.minX();
        break;
    case BoardEdge::right:
        attached = screen.maxX() - visible.maxX() <= attachSlack;
        anchor = attached ? screen.maxX() : visible.maxX() - dockGap;
        distance = screen.maxX() - anchor;
        break;
    case BoardEdge::top:
        attached = true;
        // The anchor is the visible frame's top, so a top bar stays uncovered although the board
        // counts as attached.
        anchor = visible.maxY();
        distance = screen.maxY() - anchor;
        break;
    }

    margins = standardMargins(edge, attached);
    if (!attached) {
        // The window must not reach past the screen's edge, so the margin facing it is no wider than
        // the gap between the board and that edge.
        switch (edge) {
        case BoardEdge::bottom:
            // With a 48 high dock the anchor is 10 above it, at 58 from the screen's edge; the
            // margin becomes 58 instead of 60 and the window starts right on that edge.
            margins.bottom = clampMargin(distance, floatingBottomMargin);
            break;
        case BoardEdge::left:
            margins.leading = clampMargin(distance, BoardMetrics::shadowMargin);
            break;
        case BoardEdge::right:
            margins.trailing = clampMargin(distance, BoardMetrics::shadowMargin);
            break;
        case BoardEdge::top:
            break;
        }
    }

    // The lower limit is applied last and wins over the room: a bottom board in a visible frame
    // 400 high has room for 200, yet its list gets 220.
    const double room = visible.height - (edge.isSide() ? 300 : 200);
    listHeight = std::max(std::min(room, BoardMetrics::listHeight), minListHeight);
}

// The values run top, leading, bottom, trailing. An attached board has no margin on its own edge,
// so window and board end on the same line there.
EdgeInsets BoardPlacement::standardMargins(BoardEdge edge, bool attached) {
    constexpr double side = BoardMetrics::shadowMargin;
    if (!attached) return {side, side, floatingBottomMargin, side};
    switch (edge) {
    case BoardEdge::bottom:
        return {side, side, 0, side};
    case BoardEdge::top:
        return {0, side, floatingBottomMargin, side};
    case BoardEdge::left:
        return {side, 0, floatingBottomMargin, side};
    case BoardEdge::right:
        return {side, side, floatingBottomMargin, 0};
    }
    return {side, side, floatingBottomMargin, side};
}

BoardPlacement BoardPlacement::dragging(BoardEdge edge, ScreenRect visible) {
    // Passing the visible frame as the screen too leaves no gap between them, so the anchor lands
    // on the frame's edge without dockGap. The margins must be set again afterwards, because the
    // constructor chose those of an attached board.
    BoardPlacement placement(edge, visible, visible);
    placement.attached = false;
    placement.margins = standardMargins(edge, false);
    return placement;
}

BoardEdge BoardPlacement::nearestEdge(ScreenPoint point, ScreenRect visible) {
    const std::pair<BoardEdge, double> distances[] = {
        {BoardEdge::bottom, point.y - visible.minY()},
        {BoardEdge::top, visible.maxY() - point.y},
        {BoardEdge::left, point.x - visible.minX()},
        {BoardEdge::right, visible.maxX() - point.x},
    };
    auto nearest = distances[0];
    for (const auto& candidate : distances) {
        // The strict comparison keeps the earlier entry on a tie, so the order of the array is the
        // tie rule.
        if (candidate.second < nearest.second) nearest = candidate;
    }
    return nearest.first;
}

double BoardPlacement::offset(ScreenPoint point, BoardEdge along, ScreenRect screen) {
    double value =
        along.isSide() ? (point.y - screen.minY()) / screen.height : (point.x - screen.minX()) / screen.width;
    if (value <= 0) value = 0;
    return std::min(value, 1.0);
}

ScreenRect BoardPlacement::windowFrame(ScreenSize size, double offset, ScreenRect screen,
                                       ScreenRect visible) const {
    const double boardWidth = size.width - margins.leading - margins.trailing;
    const double boardHeight = size.height - margins.top - margins.bottom;
    double boardX = 0;
    double boardY = 0;
    if (edge.isSide()) {
        // The larger limit holds both promises: with the visible frame starting at 48 and a bottom
        // margin of 60 on a screen starting at 0, the board stays at 60 or above and its window at
        // 0 or above.
        const double lo = std::max(visible.minY(), screen.minY() + margins.bottom);
        const double hi = std::min(screen.maxY() - margins.top, visible.maxY());
        boardY = startWithin(screen.minY() + offset * screen.height, boardHeight, lo, hi);
        // On the right edge the anchor is the board's far side, so its width comes off; the top
        // edge does the same with the height.
        boardX = edge == BoardEdge::left ? anchor : anchor - boardWidth;
    } else {
        const double lo = std::max(visible.minX(), screen.minX() + margins.leading);
        const double hi = std::min(screen.maxX() - margins.trailing, visible.maxX());
        boardX = startWithin(screen.minX() + offset * screen.width, boardWidth, lo, hi);
        boardY = edge == BoardEdge::bottom ? anchor : anchor - boardHeight;
    }
    return {boardX - margins.leading, boardY - margins.bottom, size.width, size.height};
}

// Neither the edge nor the anchor matters here, and only the board is kept inside the visible
// frame: its margins may reach beyond it.
ScreenRect BoardPlacement::windowFrame(ScreenSize size, ScreenPoint middle, ScreenRect visible) const {
    const double boardWidth = size.width - margins.leading - margins.trailing;
    const double boardHeight = size.height - margins.top - margins.bottom;
    const double x = startWithin(middle.x, boardWidth, visible.minX(), visible.maxX());
    const double y = startWithin(middle.y, boardHeight, visible.minY(), visible.maxY());
    return {x - margins.leading, y - margins.bottom, size.width, size.height};
}

} // namespace lumaro
