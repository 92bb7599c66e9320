/*
 * Both forms end in one `renameat2` call, where the kernel checks and renames in a single step,
 * leaving no gap for another program to take the name.
 */
#include "Platform/System/ExclusiveRename.h"

#include "Platform/System/Sys.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace lumaro::sys {

int renameExclusively(const std::string& from, const std::string& to) {
    return renameExclusivelyAt(AT_FDCWD, from, AT_FDCWD, to);
}

int renameExclusivelyAt(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
    return calls().renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE);
}

// EEXIST is not among these: a taken name is an ordinary refusal.
bool cannotRenameExclusively(int errorNumber) {
    return errorNumber == EINVAL || errorNumber == ENOSYS || errorNumber == EOPNOTSUPP;
}

} // namespace lumaro::sys
