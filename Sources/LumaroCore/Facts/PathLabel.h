#pragma once

#include <string>
#include <string_view>

namespace lumaro::PathLabel {

// The short form of a folder path shown to the user: relative to the home folder when inside it,
// its components joined by " › ", and a long path cut to "…" and its last three components
// ("~/Documents/Finance" → "Documents › Finance").
[[nodiscard]] std::string make(std::string_view path, std::string_view home);

} // namespace lumaro::PathLabel
