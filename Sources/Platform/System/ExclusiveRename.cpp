#include "Platform/System/ExclusiveRename.h"

#include "Platform/System/Sys.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace lumaro::sys {

int renameExclusively(const std::string& from, const std::string& to) {
    return calls().renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
}

bool cannotRenameExclusively(int errorNumber) {
    return errorNumber == EINVAL || errorNumber == ENOSYS || errorNumber == EOPNOTSUPP;
}

} // namespace lumaro::sys
