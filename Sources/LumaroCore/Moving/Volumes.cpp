/*
 * Tells mounts apart by comparing the stat results of paths, without reading a mount table. Two
 * functions climb from a path through its parents, one until something exists, the other until the
 * mount changes. The check for an absent drive builds on the same comparison of a folder with its
 * parent.
 */
#include "LumaroCore/Moving/Volumes.h"

#include "LumaroCore/Facts/Paths.h"

#include <algorithm>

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
    // A mount ID of 0 means unknown and matches whatever the other is: on one device, 0 and 31
    // count as the same mount, 30 and 31 do not.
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
        // `at` moves up only after the parent passed, so it always names a folder on the starting
        // mount.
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

std::optional<std::string> unmountedVolume(const std::string& path, std::vector<std::string> lists) {
    // The most specific list first: /media/<user>/Stick is the drive Stick, not the drive <user>.
    std::sort(lists.begin(), lists.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    for (const std::string& list : lists) {
        if (!Paths::isInside(path, list)) continue;
        const std::string_view rest = std::string_view(path).substr(list.size() + 1);
        const std::string volume = Paths::appending(list, rest.substr(0, rest.find('/')));
        // With the lists /media and /media/u, the path /media/u gives the volume /media/u, which
        // is itself a list and no drive.
        if (std::find(lists.begin(), lists.end(), volume) != lists.end()) return std::nullopt;
        // A drive that is not connected leaves nothing, or only the empty folder it is mounted on.
        if (!sys::statPath(volume, true) || !isMountPoint(volume)) return volume;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace lumaro::Volumes
