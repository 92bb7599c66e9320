#pragma once

#include "Platform/System/FileIdentity.h"

#include <string>

namespace lumaro::sys {

// Removes `name` in the folder open as `folder` (or AT_FDCWD for a path) only while it is still the
// file `identity` names; anything else there is left alone. Answers whether it removed the file.
bool unlinkIfSame(int folder, const std::string& name, const FileIdentity& identity);

} // namespace lumaro::sys
