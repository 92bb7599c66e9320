#include "LumaroUI/Model/Records/UserFolders.h"

#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Moving/Trash.h"

namespace lumaro {

UserFolders UserFolders::resolve() {
    const std::string home = Paths::home();
    return {home, Paths::appending(Paths::dataHome(home), "Lumaro"), Trash::home(home)};
}

} // namespace lumaro
