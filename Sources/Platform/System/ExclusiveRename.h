#pragma once

#include <string>

namespace lumaro::sys {

// Renames `from` to `to` only when nothing is at `to`; never replaces. Answers 0, or -1 with errno
// set (EEXIST when the name is taken).
[[nodiscard]] int renameExclusively(const std::string& from, const std::string& to);

// The same between names in folders open as `fromFolder` and `toFolder` (or AT_FDCWD).
[[nodiscard]] int renameExclusivelyAt(int fromFolder, const std::string& from, int toFolder,
                                      const std::string& to);

// The error number with which a file system says it cannot rename without replacing: the caller must
// claim the name some other way.
[[nodiscard]] bool cannotRenameExclusively(int errorNumber);

} // namespace lumaro::sys
