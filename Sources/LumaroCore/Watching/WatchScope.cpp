/*
 * Filters file events by folder and by file name. The setters change two sets under one mutex and
 * accepts() looks them up under the same one, so no event is judged against a half-replaced set.
 */
#include "LumaroCore/Watching/WatchScope.h"

#include "LumaroCore/Facts/Paths.h"

#include <iterator>

namespace lumaro {

void WatchScope::setWatched(const std::vector<std::string>& folders) {
    std::unordered_set<std::string> canonical;
    for (const auto& folder : folders)
        canonical.insert(Paths::canonical(folder));
    // Taken after the paths are resolved; the guard is also released before the old set, now in
    // `canonical`, is freed.
    std::lock_guard guard(lock_);
    watched_.swap(canonical);
}

void WatchScope::setKnownNames(const std::unordered_set<std::string>& names) {
    std::unordered_multiset<std::string> counted(names.begin(), names.end());
    std::lock_guard guard(lock_);
    knownNames_.swap(counted);
}

void WatchScope::changeKnownNames(std::vector<std::string> added, const std::vector<std::string>& removed) {
    std::lock_guard guard(lock_);
    // Removals come first: an unknown name in both lists ends up known once, where the other order
    // would lose it.
    for (const std::string& name : removed) {
        // Erasing by iterator takes out one copy; erasing by name would take them all.
        if (const auto it = knownNames_.find(name); it != knownNames_.end()) knownNames_.erase(it);
    }
    knownNames_.insert(std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
}

bool WatchScope::accepts(const FileEvent& event) const {
    if (event.rescan || event.historyDone) return true;
    const size_t slash = event.path.rfind('/');
    if (slash == std::string::npos) return false;
    const std::string folder = event.path.substr(0, slash);
    const std::string name = event.path.substr(slash + 1);
    std::lock_guard guard(lock_);
    if (watched_.count(folder)) return true;
    return event.renamed && knownNames_.contains(name);
}

std::vector<std::string> WatchScope::watchedFolders() const {
    std::lock_guard guard(lock_);
    return {watched_.begin(), watched_.end()};
}

} // namespace lumaro
