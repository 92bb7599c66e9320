#pragma once

#include "Platform/System/FileIdentity.h"

#include <optional>
#include <string>

namespace lumaro::RenameCheck {

// A rename by path takes whatever has the source's name at that instant, which need not be the file
// examined before: another program may have renamed a new file onto it in between (a browser finishing
// a second download of that name). So the file now under `name` in the folder open as `folder` is
// looked at through that descriptor. The examined file (or one that is gone again) answers `examined`.
// Another file goes back to the source's name, or the first free numbered form of it, never over
// anything, and the answer is nothing. Should no name be had for it there, it stays and the answer is
// its own identity.
[[nodiscard]] std::optional<sys::FileIdentity> confirm(const std::string& source, const sys::FileIdentity& examined,
                                                       int folder, const std::string& name);

} // namespace lumaro::RenameCheck
