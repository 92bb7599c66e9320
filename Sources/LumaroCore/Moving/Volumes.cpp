#include "LumaroCore/Moving/Volumes.h"

#include "LumaroCore/Facts/Paths.h"

namespace lumaro::Volumes {

std::optional<sys::FileStat> nearestExisting(const std::string& path) {
    std::string at = path;
    for (;;) {
        if (auto stat = sys::statPath(at, true)) return stat;
        const std::string up = Paths::parent(at);
        if (up.empty() || up == at) return std::nullopt;
        at = up;
    }
}

bool sameMount(const sys::FileStat& a, const sys::FileStat& b) {
    if (a.device != b.device) return false;
    return a.mountID == 0 || b.mountID == 0 || a.mountID == b.mountID;
}

std::string mountTop(const std::string& folder) {
    std::string at = folder;
    const auto here = sys::statPath(at, true);
    if (!here) return at;
    while (at != "/") {
        const std::string up = Paths::parent(at);
        if (up.empty()) break;
        const auto above = sys::statPath(up, true);
        if (!above || !sameMount(*here, *above)) break;
        at = up;
    }
    return at;
}

bool isMountPoint(const std::string& path) {
    const auto here = sys::statPath(path, true);
    if (!here) return false;
    if (path == "/") return true;
    const auto above = sys::statPath(Paths::parent(path), true);
    return above && !sameMount(*here, *above);
}

} // namespace lumaro::Volumes
