#pragma once

#include "LumaroCore/Facts/FileKind.h"

#include <string_view>

namespace lumaro {

// The name of the bundled symbol drawn for a file of that kind (see Symbols).
[[nodiscard]] std::string_view symbol(FileKind kind);

} // namespace lumaro
