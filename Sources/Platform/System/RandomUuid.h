#pragma once

#include <string>

namespace lumaro::sys {

// A random version-4 UUID as upper-case 8-4-4-4-12 text.
[[nodiscard]] std::string randomUuidText();

} // namespace lumaro::sys
