#pragma once

#include "LumaroUI/Look/Card.h"

#include <QMargins>
#include <cmath>

namespace lumaro {

// The whole pixels a floating card leaves around itself for its shadow; none without one.
[[nodiscard]] inline QMargins shadowRoom(const Card::Shape& shape, bool shadow) {
    if (!shadow) return {};
    const QMarginsF room = Card::shadowMargins(shape);
    return {int(std::ceil(room.left())), int(std::ceil(room.top())), int(std::ceil(room.right())),
            int(std::ceil(room.bottom()))};
}

} // namespace lumaro
