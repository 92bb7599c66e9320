/*
 * Converts route modes to their saved words and back through one table, which both directions
 * share.
 */
#include "LumaroCore/Records/RouteMode.h"

#include "LumaroCore/Common/Json.h"

namespace lumaro {
namespace {

// Indexed by RouteMode::Value, so the order must follow the enum: `automatic` is 1 and finds
// "auto".
constexpr std::array<std::string_view, 3> kRaw{"ask", "auto", "off"};

} // namespace

std::optional<RouteMode> RouteMode::fromRaw(std::string_view raw) {
    for (const Value mode : allCases) {
        if (kRaw[mode] == raw) return RouteMode(mode);
    }
    return std::nullopt;
}

std::string_view RouteMode::rawValue() const {
    return kRaw[value_];
}

void to_json(nlohmann::json& j, const RouteMode& mode) {
    j = std::string(mode.rawValue());
}

void from_json(const nlohmann::json& j, RouteMode& mode) {
    mode = decodeRawWord<RouteMode>(j, "route mode");
}

} // namespace lumaro
