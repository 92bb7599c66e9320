#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumaro::sys {

// The value of one extended attribute of an open file, or nothing when the attribute is missing,
// empty or unreadable.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> readXattr(int fd, const char* name);

} // namespace lumaro::sys
