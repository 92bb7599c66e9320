/*
 * Derives the data, Trash and settings folders from one reading of home; scratch is asked for
 * separately.
 */
#include "LumaroUI/Model/Records/UserFolders.h"

#include "LumaroCore/Facts/Paths.h"

namespace lumaro {

UserFolders UserFolders::resolve() {
    const std::string home = Paths::home();
    return {home, Paths::appending(Paths::dataHome(home), "Lumaro"), Paths::homeTrash(home),
            Paths::configHome(home), Paths::scratch()};
}

} // namespace lumaro
