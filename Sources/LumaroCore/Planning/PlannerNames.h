#pragma once

#include "LumaroCore/Common/Date.h"
#include "LumaroCore/Facts/FileFacts.h"

#include <optional>
#include <string>
#include <string_view>

// Names the planner gives to folders and files it creates.
namespace lumaro::Planner {

// The name of the monthly folder a date falls in, in local time: "2024-03".
[[nodiscard]] std::string monthFolder(Date date);

// Text made fit to stand in a file name: "/" and ":" become "-"; control and format characters,
// noncharacters and characters newer than Unicode 3.2 become spaces; leading dots and spaces go (no
// hidden files); at most 80 characters are kept, trimmed of spaces and tabs. May be empty.
[[nodiscard]] std::string safeName(std::string_view text);

// The new name of a screenshot taken while `appName` was in front, from the moment it arrived:
// "Safari — Mar 4 at 14.05.09.png" (the extension lower-cased, "png" when it has none). Nothing
// without an application name that leaves something usable.
[[nodiscard]] std::optional<std::string> screenshotName(const FileFacts& facts,
                                                        const std::optional<std::string>& appName);

} // namespace lumaro::Planner
