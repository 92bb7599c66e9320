/*
 * Brings board offsets into range and saves and restores positions, with decoding going through
 * the same clamping constructor.
 */
#include "LumaroCore/Records/BoardPosition.h"

#include "LumaroCore/Common/Json.h"

#include <algorithm>
#include <cmath>

namespace lumaro {

BoardPosition::BoardPosition(BoardEdge edge, double offset) : edge(edge) {
    // Tested first because NaN fails every comparison and would slip past the check below.
    // Infinity also lands in the middle, not at an end.
    if (!std::isfinite(offset)) {
        this->offset = 0.5;
    } else if (offset <= 0) {
        this->offset = 0; // also turns -0 into 0
    } else {
        this->offset = std::min(offset, 1.0);
    }
}

void to_json(nlohmann::json& j, const BoardPosition& position) {
    j = Json{{"edge", position.edge}, {"offset", position.offset}};
}

void from_json(const nlohmann::json& j, BoardPosition& position) {
    if (!j.is_object()) throw DecodeError("expected a board position object");
    // A saved offset of 1.7 comes back as 1.
    position = BoardPosition(jsonField<BoardEdge>(j, "edge").value_or(BoardEdge::bottom),
                             jsonField<double>(j, "offset").value_or(0.5));
}

} // namespace lumaro
