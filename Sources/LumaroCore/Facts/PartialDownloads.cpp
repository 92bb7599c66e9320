#include "LumaroCore/Facts/PartialDownloads.h"

#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Common/Text.h"

namespace lumaro::PartialDownloads {

const std::unordered_set<std::string>& extensions() {
    static const std::unordered_set<std::string> set{"crdownload", "download", "part", "partial",
                                                     "opdownload", "tmp",      "!ut",  "aria2"};
    return set;
}

bool isPartial(std::string_view name) {
    if (extensions().contains(Text::lowercased(Paths::extension(name)))) return true;
    return name.starts_with(".") || name.starts_with("~$");
}

} // namespace lumaro::PartialDownloads
