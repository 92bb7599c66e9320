#pragma once

#include "LumaroCore/Facts/FileFacts.h"
#include "LumaroCore/Watching/WatchScope.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace lumaro {

// The files of this run by file number, as a map, remembering which entries may have changed so that
// the watch scope's names follow in steps as small as the change: thousands of files landing together
// must not hand the names of all known files over again on every turn.
class KnownFiles final {
public:
    // A tree: a hash table of tens of thousands of files would rehash them all in one turn as it grows.
    using Map = std::map<std::uint64_t, FileFacts>;
    using iterator = Map::iterator;
    using const_iterator = Map::const_iterator;

    [[nodiscard]] bool empty() const { return files_.empty(); }
    [[nodiscard]] std::size_t size() const { return files_.size(); }
    [[nodiscard]] bool contains(std::uint64_t id) const { return files_.contains(id); }
    [[nodiscard]] std::size_t count(std::uint64_t id) const { return files_.count(id); }
    [[nodiscard]] const_iterator find(std::uint64_t id) const { return files_.find(id); }
    // An entry found this way may be changed.
    [[nodiscard]] iterator find(std::uint64_t id) {
        touched_.insert(id);
        return files_.find(id);
    }
    [[nodiscard]] iterator end() { return files_.end(); }
    [[nodiscard]] const_iterator end() const { return files_.end(); }
    [[nodiscard]] const_iterator begin() const { return files_.begin(); }
    FileFacts& operator[](std::uint64_t id) {
        touched_.insert(id);
        return files_[id];
    }
    template <typename... Args>
    std::pair<iterator, bool> emplace(std::uint64_t id, Args&&... args) {
        touched_.insert(id);
        return files_.emplace(id, std::forward<Args>(args)...);
    }
    std::size_t erase(std::uint64_t id) {
        touched_.insert(id);
        return files_.erase(id);
    }
    iterator erase(iterator it) {
        touched_.insert(it->first);
        return files_.erase(it);
    }

    // Hands the scope the names that came and went since the last time.
    void syncNames(WatchScope& scope) {
        std::vector<std::string> added;
        std::vector<std::string> removed;
        for (const std::uint64_t id : touched_) {
            const auto file = files_.find(id);
            const auto named = named_.find(id);
            if (file != files_.end() && named != named_.end() && file->second.name() == named->second) continue;
            if (named != named_.end()) {
                removed.push_back(std::move(named->second));
                named_.erase(named);
            }
            if (file != files_.end()) {
                added.push_back(file->second.name());
                named_.emplace(id, added.back());
            }
        }
        touched_.clear();
        if (!added.empty() || !removed.empty()) scope.changeKnownNames(std::move(added), removed);
    }

private:
    Map files_;
    std::unordered_set<std::uint64_t> touched_;
    std::unordered_map<std::uint64_t, std::string> named_; // as the scope was last told
};

} // namespace lumaro
