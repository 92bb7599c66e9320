/*
 * Builds the catch-up record: the date as given, and each folder passed through Paths::canonical
 * without merging duplicates.
 */
#include "LumaroUI/Model/Records/CatchUp.h"

#include "LumaroCore/Facts/Paths.h"

namespace lumaro {

CatchUp::CatchUp(Date since, const std::vector<std::string>& folders) : since(since) {
    replayed.reserve(folders.size());
    for (const std::string& folder : folders)
        replayed.push_back(Paths::canonical(folder));
}

} // namespace lumaro
