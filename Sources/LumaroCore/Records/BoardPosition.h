#pragma once

#include "LumaroCore/Records/BoardEdge.h"

#include <nlohmann/json_fwd.hpp>

namespace lumaro {

// Where the board sits: an edge, and where its centre lies along that edge as a fraction (0 to 1) of
// the screen's extent.
struct BoardPosition {
    BoardEdge edge = BoardEdge::bottom;
    double offset = 0.5;

    // The standard position: the middle of the bottom edge.
    constexpr BoardPosition() = default;
    // Clamps the offset into 0...1; one that is not a finite number becomes the middle. Assigning
    // `offset` later does not clamp.
    BoardPosition(BoardEdge edge, double offset);

    [[nodiscard]] static BoardPosition standard() { return {}; }

    bool operator==(const BoardPosition&) const = default;
};

void to_json(nlohmann::json& j, const BoardPosition& position);
// Only a value that is not an object fails. A missing or unreadable edge is the bottom one, a
// missing or unreadable offset the middle.
void from_json(const nlohmann::json& j, BoardPosition& position);

} // namespace lumaro
