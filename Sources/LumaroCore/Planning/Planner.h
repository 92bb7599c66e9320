#pragma once

#include "LumaroCore/Facts/FileFacts.h"
#include "LumaroCore/Planning/PlannerContext.h"
#include "LumaroCore/Planning/PlannerNames.h"
#include "LumaroCore/Planning/Proposal.h"
#include "LumaroCore/Records/Route.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where a file belongs according to the routes, and why. Looks at the disk, changes nothing, keeps
// nothing between calls; safe on any thread.
namespace lumaro::Planner {

// The reasons that name no route's files.
inline constexpr std::string_view screenshotReason = "Screenshot";
inline constexpr std::string_view renamedScreenshotReason = "Screenshot from "; // + the application
inline constexpr std::string_view extensionReasonEnd = " files go";             // after "Where your .pdf"

// The proposal of the first rule that fits the file, trying in turn: installers of installed
// applications, duplicate downloads and unpacked archives (to the Trash), the site it came from, a
// numbered series, screenshots, the extension and the kind. Routes switched off are passed over.
// Nothing when no route applies.
[[nodiscard]] std::optional<Proposal> propose(const FileFacts& facts, const std::vector<Route>& routes,
                                              const PlannerContext& ctx);

// Where the route's target sends a file today, with the given reason: the folder, this month's
// folder, the series' last numbered folder (the first when it has none) or the Trash.
[[nodiscard]] Proposal folderProposal(const Route& route, const PlannerContext& ctx, std::string reason);

} // namespace lumaro::Planner
