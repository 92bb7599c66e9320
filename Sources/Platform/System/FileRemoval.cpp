/*
 * Looks at the name itself, not at a link's target, and unlinks it when file number and device
 * both match.
 */
#include "Platform/System/FileRemoval.h"

#include "Platform/System/FileStat.h"
#include "Platform/System/Sys.h"

namespace lumaro::sys {

bool unlinkIfSame(int folder, const std::string& name, const FileIdentity& identity) {
    const auto stat = statAt(folder, name);
    return stat && stat->identity() == identity && calls().unlinkat(folder, name.c_str(), 0) == 0;
}

} // namespace lumaro::sys
