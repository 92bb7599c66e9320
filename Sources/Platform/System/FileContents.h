#pragma once

#include <optional>
#include <string>

namespace lumaro::sys {

// All bytes of the file at `path` (following links), read through the system-call table. Nothing on
// failure, with errno telling why (ENOENT: there is no such file).
[[nodiscard]] std::optional<std::string> readContents(const std::string& path);

} // namespace lumaro::sys
