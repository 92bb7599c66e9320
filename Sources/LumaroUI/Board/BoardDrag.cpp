/*
 * Computes, without keeping any state, where a dragged board and its window belong for a given
 * pointer position.
 */
#include "LumaroUI/Board/BoardDrag.h"

namespace lumaro::BoardDrag {
namespace {

double within(double value, double half) {
    if (value <= -half) value = -half;
    if (value > half) value = half;
    return value;
}

} // namespace

ScreenOffset grab(ScreenPoint pointer, ScreenRect boardRect) {
    return {pointer.x - boardRect.midX(), pointer.y - boardRect.midY()};
}

BoardPlacement placement(ScreenPoint pointer, ScreenRect visible) {
    return BoardPlacement::dragging(BoardPlacement::nearestEdge(pointer, visible), visible);
}

ScreenRect windowFrame(const FrameRequest& request) {
    const ScreenRect board = request.placement.boardRect({0, 0, request.size.width, request.size.height});
    // With a board 100 wide, a grab 70 right of the centre is cut to 50: a pointer at x 400 puts
    // the centre at 350 and holds the right edge.
    const ScreenPoint middle{request.pointer.x - within(request.grab.dx, board.width / 2),
                             request.pointer.y - within(request.grab.dy, board.height / 2)};
    return request.placement.windowFrame(request.size, middle, request.visible);
}

BoardPosition drop(ScreenPoint pointer, ScreenRect boardRect, const ScreenFrames& screen) {
    const BoardEdge edge = BoardPlacement::nearestEdge(pointer, screen.visible);
    const ScreenPoint centre{boardRect.midX(), boardRect.midY()};
    // The edge was chosen by the visible frame, but the offset is measured along the full one.
    return {edge, BoardPlacement::offset(centre, edge, screen.frame)};
}

} // namespace lumaro::BoardDrag
