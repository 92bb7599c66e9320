/*
 * Tests a name against the fixed prefixes in turn, stopping at the first that matches.
 */
#include "LumaroCore/Facts/Screenshots.h"

#include "LumaroCore/Common/Text.h"

namespace lumaro::Screenshots {

bool looksLikeScreenshotName(std::string_view name) {
    for (const auto prefix : prefixes) {
        if (Text::hasCanonicalPrefix(name, prefix)) return true;
    }
    return false;
}

} // namespace lumaro::Screenshots
