/*
 * Compares the file a finished rename delivered with the one examined earlier, and tries to send a
 * different one back between descriptors of the two folders.
 */
#include "LumaroCore/Moving/RenameCheck.h"

#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Moving/InflightJournal.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/Sys.h"
#include "Platform/System/UniqueFd.h"

#include <fcntl.h>

namespace lumaro::RenameCheck {

std::optional<sys::FileIdentity> confirm(const std::string& source, const sys::FileIdentity& examined,
                                         int folder, const std::string& name) {
    const auto placed = sys::statAt(folder, name);
    // When nothing can be examined under `name`, no return is tried either.
    if (!placed || placed->identity() == examined) return examined;
    const sys::UniqueFd from(sys::calls().open(Paths::parent(source).c_str(), O_PATH | O_DIRECTORY, 0));
    // Both must succeed; otherwise the file stays and its identity is answered below.
    if (from && InflightJournal::putBack(folder, name, from.get(), Paths::lastComponent(source)))
        return std::nullopt;
    return placed->identity();
}

} // namespace lumaro::RenameCheck
