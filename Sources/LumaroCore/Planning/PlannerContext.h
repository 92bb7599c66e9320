#pragma once

#include "LumaroCore/Common/Date.h"
#include "LumaroCore/Rules/InstalledApps.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace lumaro {

// What the planner needs besides the file and the routes; made afresh for each call.
struct PlannerContext {
    std::string home; // every path label is relative to it
    InstalledApps installedApps;
    Date now{}; // picks the month of a monthly target
    // Series key → the folder number already proposed to an earlier file of that series, which
    // the following files of the series share.
    std::map<std::string, std::int64_t> reservations;
    std::optional<std::string> frontmostAppName; // in front when the file appeared
    bool renameScreenshots = false;

    bool operator==(const PlannerContext&) const = default;
};

} // namespace lumaro
