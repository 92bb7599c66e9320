#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace lumaro::PartialDownloads {

// Extensions browsers and download tools give a file while it is still arriving.
[[nodiscard]] const std::unordered_set<std::string>& extensions();

// A download in progress, or a hidden or lock file ("." or "~$" in front) that is not the user's.
[[nodiscard]] bool isPartial(std::string_view name);

} // namespace lumaro::PartialDownloads
