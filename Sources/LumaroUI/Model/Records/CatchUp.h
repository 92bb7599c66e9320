#pragma once

#include "LumaroCore/Common/Date.h"

#include <string>
#include <vector>

namespace lumaro {

// What a start has to catch up since the app last ran: the moment the saved resume point was taken,
// and the watched folders whose missed events are replayed (every other folder is caught up by the
// dates its files were added).
struct CatchUp {
    Date since{};
    std::vector<std::string> replayed; // canonical, in the given order, repeats kept

    // Makes each folder canonical.
    CatchUp(Date since, const std::vector<std::string>& replayed);
};

} // namespace lumaro
