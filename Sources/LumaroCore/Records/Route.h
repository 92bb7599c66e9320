#pragma once

#include "LumaroCore/Common/Date.h"
#include "LumaroCore/Records/Matcher.h"
#include "LumaroCore/Records/RouteMode.h"
#include "LumaroCore/Records/Target.h"
#include "LumaroCore/Common/Uuid.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

struct LumaroSettings;

// One rule: which files, where they go, how it acts, and how well it has served.
struct Route {
    Uuid id;
    Matcher matcher;
    Target target;
    RouteMode mode = RouteMode::ask;
    std::int64_t uses = 0;        // used or confirmed
    std::int64_t corrections = 0; // the user sent one of its files somewhere else
    Date createdAt{};
    std::optional<Date> lastUsedAt;
    bool builtIn = false;

    // A route to the Trash always asks first.
    [[nodiscard]] bool canBeAutomatic() const { return !target.isTrash(); }
    // Whether to offer automatic mode: an asking route, not to the Trash, used at least five times
    // and never corrected.
    [[nodiscard]] bool readyForAuto() const;
    // The short text that names the route's files in the views, notices and import report.
    [[nodiscard]] std::string matchLabel() const;

    // Screenshots to the screenshot folder's months; installers of installed apps, duplicate
    // downloads and unpacked archives to the Trash. New ids, asking, unused.
    [[nodiscard]] static std::vector<Route> builtIns(const LumaroSettings& settings);
    // Appends, in built-in order, each built-in whose matcher no route in `routes` has yet. A route
    // the user made for the same files stands in for the built-in; nothing else changes.
    static void addMissingBuiltIns(std::vector<Route>& routes, const LumaroSettings& settings);

    bool operator==(const Route&) const = default;
};

} // namespace lumaro

// All keys required but "lastUsedAt", which is left out when absent. A route that cannot be read
// throws DecodeError as a whole; the file holding it decides what that costs.
template <>
struct nlohmann::adl_serializer<lumaro::Route> {
    static lumaro::Route from_json(const nlohmann::json& j);
    static void to_json(nlohmann::json& j, const lumaro::Route& route);
};
