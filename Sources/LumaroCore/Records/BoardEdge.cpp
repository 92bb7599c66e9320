/*
 * Translates board edges to and from their saved words and supplies their titles, using tables
 * indexed by the enum's value.
 */
#include "LumaroCore/Records/BoardEdge.h"

#include "LumaroCore/Common/Json.h"

namespace lumaro {
namespace {

// The order must follow the enum: left has the value 2 and so reads entry 2. Reordering either one
// alone would change what saved words mean.
constexpr std::array<std::string_view, 4> kRaw{"bottom", "top", "left", "right"};
constexpr std::array<std::string_view, 4> kTitle{"Bottom", "Top", "Left", "Right"};

} // namespace

std::optional<BoardEdge> BoardEdge::fromRaw(std::string_view raw) {
    for (const Value edge : allCases) {
        if (kRaw[edge] == raw) return BoardEdge(edge);
    }
    return std::nullopt;
}

std::string_view BoardEdge::rawValue() const {
    return kRaw[value_];
}

std::string_view BoardEdge::title() const {
    return kTitle[value_];
}

void to_json(nlohmann::json& j, const BoardEdge& edge) {
    j = std::string(edge.rawValue());
}

void from_json(const nlohmann::json& j, BoardEdge& edge) {
    edge = decodeRawWord<BoardEdge>(j, "board edge");
}

} // namespace lumaro
