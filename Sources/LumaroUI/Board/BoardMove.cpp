/*
 * Turns press, move and release positions into a drag's reports, keeping the pressed point until
 * release so that a move without a press reports nothing.
 */
#include "LumaroUI/Board/BoardMove.h"

#include <cmath>

namespace lumaro {

void MoveGesture::press(QPointF global) {
    pressedAt_ = global;
    dragging_ = false;
}

std::optional<BoardMove> MoveGesture::move(QPointF global) {
    if (!pressedAt_) return std::nullopt;
    // Measured only until the drag begins: travel of (2, 2) is about 2.83, still a click.
    if (!dragging_) {
        const QPointF travel = global - *pressedAt_;
        if (std::hypot(travel.x(), travel.y()) < minimumDistance) return std::nullopt;
        dragging_ = true;
    }
    return BoardMove::changed;
}

std::optional<BoardMove> MoveGesture::release() {
    const bool ended = pressedAt_ && dragging_;
    pressedAt_.reset();
    dragging_ = false;
    if (!ended) return std::nullopt;
    return BoardMove::ended;
}

} // namespace lumaro
