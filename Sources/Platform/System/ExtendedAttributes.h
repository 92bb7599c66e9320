#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumaro::sys {

// The value of one extended attribute of an open file, or nothing when the attribute is missing,
// empty or unreadable.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> readXattr(int fd, const char* name);

// The names of an open file's extended attributes, each ended by a NUL as the system lists them
// (empty when it has none), or nothing when they cannot be listed in one small read.
[[nodiscard]] std::optional<std::string> listXattrNames(int fd);

} // namespace lumaro::sys
