/*
 * Turns a Target into a JSON object with one key, the case's name, and back. Both directions use
 * kNames, so they agree on the names; a name changed there would no longer match files saved under
 * the old one.
 */
#include "LumaroCore/Records/Target.h"

#include "LumaroCore/Common/CaseCoding.h"
#include "LumaroCore/Common/Json.h"

namespace {

using lumaro::Target;
using Case = Target::Case;

constexpr lumaro::CaseNames<Case, 4> kNames{{
    {Case::folder, "folder"},
    {Case::trash, "trash"},
    {Case::monthly, "monthly"},
    {Case::sequence, "sequence"},
}};

} // namespace

Target nlohmann::adl_serializer<Target>::from_json(const nlohmann::json& j) {
    using lumaro::jsonOptional;
    using lumaro::jsonRequire;
    const auto [which, payload] = lumaro::decodeCase(j, kNames);
    switch (which) {
    case Case::folder:
        return Target::folder(jsonRequire<std::string>(payload, "_0"));
    case Case::trash:
        return Target::trash();
    case Case::monthly:
        return Target::monthly(jsonRequire<std::string>(payload, "_0"));
    case Case::sequence:
        // A missing "sub" is accepted, while the other three fields are required.
        return Target::sequence({
            .parent = jsonRequire<std::string>(payload, "parent"),
            .prefix = jsonRequire<std::string>(payload, "prefix"),
            .suffix = jsonRequire<std::string>(payload, "suffix"),
            .sub = jsonOptional<std::string>(payload, "sub"),
        });
    }
    // The switch has no default, so a compiler can warn of a case left out; a value outside the
    // enum ends here.
    throw lumaro::DecodeError("unknown target");
}

void nlohmann::adl_serializer<Target>::to_json(nlohmann::json& j, const Target& target) {
    // Starts as an object, not null, so that trash, which has no fields, is saved as {"trash":
    // {}}.
    lumaro::Json payload = lumaro::Json::object();
    switch (target.which()) {
    case Case::folder:
    case Case::monthly:
        payload["_0"] = target.path();
        break;
    case Case::trash:
        break;
    case Case::sequence: {
        const auto& series = target.series();
        payload["parent"] = series.parent;
        payload["prefix"] = series.prefix;
        payload["suffix"] = series.suffix;
        // Left out when absent, so that it reads back as absent and not as an empty string.
        if (series.sub) payload["sub"] = *series.sub;
        break;
    }
    }
    j = lumaro::Json{{std::string(lumaro::caseName(target.which(), kNames)), std::move(payload)}};
}
