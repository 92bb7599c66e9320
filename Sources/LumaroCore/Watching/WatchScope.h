#pragma once

#include "LumaroCore/Watching/FileEvent.h"

#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace lumaro {

// Which file events reach the model: those in a watched folder, and renames of the files it knows by
// name (so a waiting file the user moves elsewhere by hand is still seen). Written from the main thread,
// read from the watcher's queue; the lock is held only for the set operations.
class WatchScope final {
public:
    WatchScope() = default;
    WatchScope(const WatchScope&) = delete;
    WatchScope& operator=(const WatchScope&) = delete;

    // Takes the folders' canonical forms.
    void setWatched(const std::vector<std::string>& folders);
    void setKnownNames(const std::unordered_set<std::string>& names);
    // Each name counts once per file that has it: two known files of one name keep it after one goes.
    void changeKnownNames(std::vector<std::string> added, const std::vector<std::string>& removed);

    // Rescan and end-of-replay notices always pass; a path without "/" never does. Otherwise its folder
    // as reported (not made canonical again) must be watched, or the event must be a rename of a known
    // name.
    [[nodiscard]] bool accepts(const FileEvent& event) const;

    // The watched folders, canonical, in no particular order: the event stream arms these first.
    [[nodiscard]] std::vector<std::string> watchedFolders() const;

private:
    mutable std::mutex lock_;
    std::unordered_set<std::string> watched_;
    std::unordered_multiset<std::string> knownNames_;
};

} // namespace lumaro
