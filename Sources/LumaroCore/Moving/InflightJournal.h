#pragma once

#include "Platform/System/FileIdentity.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

// The files an unfinished move has created on disk (a temporary copy, or an empty placeholder that
// reserves a name) and the source it has set aside under a hidden name while removing it, kept in a
// file for exactly as long as each exists, so that the next launch can remove what an interrupted
// move left behind, put back what it set aside, and touch nothing else. Shared by every thread.
class InflightJournal final {
public:
    struct Entry {
        std::string path;
        bool placeholder = false; // false: a temporary copy, or a parked source
        // The file's identity once it exists.
        std::optional<sys::FileIdentity> identity;
        // For a source parked under `path`: the name it goes back under.
        std::optional<std::string> parkedFrom;

        bool operator==(const Entry&) const = default;
    };

    // Temporary copies carry this name: prefix, a new UUID, suffix.
    static constexpr std::string_view temporaryPrefix = ".lumaro-";
    static constexpr std::string_view temporarySuffix = ".partial";
    // A source set aside at the end of a copy carries this name in its own folder: prefix, a new
    // UUID, suffix.
    static constexpr std::string_view parkedSuffix = ".parked";

    // A journal file larger than this is none of ours: it lists only the moves under way.
    static constexpr std::size_t maxFileBytes = 16u << 20;

    // Reads the file at `path`; a missing, unreadable, oversized or malformed file gives an empty
    // journal. Without a path the journal lives in memory only. Removes what killed writes of the
    // file left beside it, and writes nothing.
    explicit InflightJournal(std::optional<std::string> path);
    InflightJournal(const InflightJournal&) = delete;
    InflightJournal& operator=(const InflightJournal&) = delete;

    // A move is about to create the file at `path`. Replaces any earlier entry for it. False, with
    // errno set and no entry kept, when the journal file cannot be written: the move must not go on.
    [[nodiscard]] bool begin(const std::string& path, bool placeholder);
    // Records the identity of the file a move has just created, temporary copy or placeholder alike:
    // a file whose entry never got its identity is never swept. The file is rewritten even when there
    // is no entry for `path`. False, with errno set, when that write fails.
    [[nodiscard]] bool identify(const std::string& path, const sys::FileIdentity& identity);
    // A move is about to rename its source, the file `identity`, from `original` to the hidden name
    // `parked` beside it. False, with errno set and no entry kept, when the journal cannot be written.
    [[nodiscard]] bool park(const std::string& parked, const std::string& original,
                            const sys::FileIdentity& identity);
    // The file at `path` is gone or has become the real file.
    void end(const std::string& path);
    [[nodiscard]] std::vector<Entry> pending() const;

    // Removes what interrupted moves left and closes every entry that was open; answers how many
    // files it removed. A file is removed only when it is a regular file, still the very file the move
    // created (same device and file number) and looks like one: a temporary copy by its name, a
    // placeholder by being empty. A parked source that is still that file goes back under its name,
    // or a numbered name when that is taken, never over anything. Anything else at a listed path is
    // left alone.
    std::ptrdiff_t sweep();

    // Renames `hidden` in the folder open as `folder` back to `name`, or to the first free numbered
    // form of it, never replacing anything. False with errno set when no name could be had.
    [[nodiscard]] static bool putBack(int folder, const std::string& hidden, const std::string& name) {
        return putBack(folder, hidden, folder, name);
    }
    // The same from one folder into another.
    [[nodiscard]] static bool putBack(int fromFolder, const std::string& hidden, int toFolder,
                                      const std::string& name);

    [[nodiscard]] const std::optional<std::string>& path() const { return path_; }

private:
    bool write() const; // with mutex_ held; false with errno set when the file could not be written
    bool add(Entry entry);

    const std::optional<std::string> path_;
    std::map<std::string, Entry> entries_;
    mutable std::mutex mutex_;
};

void to_json(nlohmann::json& j, const InflightJournal::Entry& entry); // identity only when known
void from_json(const nlohmann::json& j, InflightJournal::Entry& entry);

} // namespace lumaro

template <>
struct std::hash<lumaro::InflightJournal::Entry> {
    size_t operator()(const lumaro::InflightJournal::Entry& entry) const noexcept;
};
