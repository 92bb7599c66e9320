/*
 * Translates clash policies to and from their saved words and supplies their titles, using tables
 * indexed by the enum's value.
 */
#include "LumaroCore/Records/ClashPolicy.h"

#include "LumaroCore/Common/Json.h"

namespace lumaro {
namespace {

// Entries follow the enum's order, so ask, with the value 2, reads entry 2. A new policy needs an
// entry at its own position in both tables.
constexpr std::array<std::string_view, 3> kRaw{"keepBoth", "skip", "ask"};
constexpr std::array<std::string_view, 3> kTitle{"Keep Both", "Skip", "Ask"};

} // namespace

std::optional<ClashPolicy> ClashPolicy::fromRaw(std::string_view raw) {
    for (const Value policy : allCases) {
        if (kRaw[policy] == raw) return ClashPolicy(policy);
    }
    return std::nullopt;
}

std::string_view ClashPolicy::rawValue() const {
    return kRaw[value_];
}

std::string_view ClashPolicy::title() const {
    return kTitle[value_];
}

void to_json(nlohmann::json& j, const ClashPolicy& policy) {
    j = std::string(policy.rawValue());
}

void from_json(const nlohmann::json& j, ClashPolicy& policy) {
    policy = decodeRawWord<ClashPolicy>(j, "clash policy");
}

} // namespace lumaro
