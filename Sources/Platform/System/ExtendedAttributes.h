#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumaro::sys {

// The value of one extended attribute of a path (links are followed), or nothing when the attribute
// is missing, empty or unreadable.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> readXattr(const std::string& path, const char* name);

} // namespace lumaro::sys
