#pragma once

#include "LumaroCore/Common/Uuid.h"
#include "LumaroCore/Records/MoveRecord.h"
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

// What an unfinished move has on disk, kept in a file for exactly as long as it could be left over,
// so that the next launch can finish or undo that move and touch nothing else: the files it created
// (a temporary copy, or an empty placeholder that reserves a name), and the move itself, each step
// written down before it is taken (its copy's final name, its source set aside under a hidden name).
// A finished move's history entry stays listed until a saved state holds it. Shared by every thread.
class InflightJournal final {
public:
    struct Entry {
        std::string path;
        bool placeholder = false; // false: a temporary copy, or a parked source
        // The file's identity once it exists.
        std::optional<sys::FileIdentity> identity;
        // For a source parked under `path` (written by earlier versions): the name it goes back under.
        std::optional<std::string> parkedFrom;
        // The folder the file was made in, so that it is found there after the folder was renamed.
        std::optional<sys::FileIdentity> folder;

        bool operator==(const Entry&) const = default;
    };

    // One move, from before it touches anything until its history entry is saved.
    struct Move {
        Uuid id; // its history entry's, when it makes one
        // The history entry it makes; its name, place and identity are filled in once it is done.
        std::optional<MoveRecord> record;
        std::string source;
        sys::FileIdentity sourceIdentity;
        // The source as it was copied: a file that differs is not the one copied.
        std::int64_t sourceSize = 0;
        std::int64_t sourceModified = 0; // nanoseconds since 1970
        std::string folder;              // the destination folder
        sys::FileIdentity folderIdentity;
        // A copy to another volume: its temporary's name in `folder`, and the copy's identity.
        std::optional<std::string> temporary;
        std::optional<sys::FileIdentity> copy;
        // The name in `folder` the copy is about to take, or has taken.
        std::optional<std::string> committed;
        // The hidden name in its own folder the source is about to take, or has taken, on its way out.
        std::optional<std::string> parked;
        bool placed = false; // done; `record` says where the file is

        bool operator==(const Move&) const = default;
    };

    // Why a journal file could not be used, and where it was set aside.
    struct Spoiled {
        std::string reason;
        // Absent: it could not be moved; it is never written over, and the journal of this run lives in
        // memory only.
        std::optional<std::string> keptAs;

        bool operator==(const Spoiled&) const = default;
    };

    // Temporary copies carry this name: prefix, a new UUID, suffix.
    static constexpr std::string_view temporaryPrefix = ".lumaro-";
    static constexpr std::string_view temporarySuffix = ".partial";
    // A source set aside at the end of a copy carries this name in its own folder: prefix, a new
    // UUID, suffix.
    static constexpr std::string_view parkedSuffix = ".parked";

    // Every write lists all finished moves not saved yet: a long run of moves has its owner save its
    // state every so many of them, so that a write never grows with the length of the run.
    static constexpr std::size_t finishedPerSave = 128;

    // A journal file larger than this is none of ours: it lists only the moves under way.
    static constexpr std::size_t maxFileBytes = 16u << 20;

    // Reads the file at `path`; a missing file gives an empty journal. A file that cannot be used
    // whole (unreadable, not a file, oversized, malformed, or holding entries that cannot be read)
    // is set aside beside it, under "inflight-unreadable-<seconds>.json", and the journal keeps what
    // could be read of it; `spoiled` says why. Without a path the journal lives in memory only.
    // Removes what killed writes of the file left beside it, and writes nothing.
    explicit InflightJournal(std::optional<std::string> path);
    InflightJournal(const InflightJournal&) = delete;
    InflightJournal& operator=(const InflightJournal&) = delete;

    // A move is about to create the file at `path` in the folder `folder`. Replaces any earlier entry
    // for it. False, with errno set and no entry kept, when the journal file cannot be written: the
    // move must not go on.
    [[nodiscard]] bool begin(const std::string& path, bool placeholder,
                             std::optional<sys::FileIdentity> folder = std::nullopt);
    // Records the identity of the file a move has just created, temporary copy or placeholder alike:
    // a file whose entry never got its identity is never swept. The file is rewritten even when there
    // is no entry for `path`. False, with errno set, when that write fails.
    [[nodiscard]] bool identify(const std::string& path, const sys::FileIdentity& identity);
    // The file at `path` is gone or has become the real file.
    void end(const std::string& path);
    [[nodiscard]] std::vector<Entry> pending() const;

    // A move is about to begin (replacing any entry with its id), or to take its next step. False,
    // with errno set and the entry as it was, when the journal cannot be written: the step must not
    // be taken.
    [[nodiscard]] bool open(const Move& move);
    [[nodiscard]] bool change(const Uuid& id, const std::function<void(Move&)>& edit);
    // The move is over without a history entry to keep (undone, failed, or none was asked for).
    void close(const Uuid& id);
    // The move made this history entry: it stays listed until `saved` sees it in a written state.
    void finished(const MoveRecord& record);
    // The same for a rename whose open entry is on disk already, kept in memory until the next write or
    // `flush`: should the program die before, the sweep finds the renamed file by that entry and
    // finishes it with its record, so a run of renames costs one write each, not two.
    void finishedLater(const MoveRecord& record);
    // Writes what `finishedLater` kept in memory, if anything.
    void flush();
    [[nodiscard]] std::vector<Move> moves() const;
    // The history entries of finished moves, oldest first.
    [[nodiscard]] std::vector<MoveRecord> finishedRecords() const;
    // A state holding `history` is on disk: the finished moves it holds are listed no longer.
    void saved(const std::vector<MoveRecord>& history);

    // Finishes or undoes what interrupted moves left, and answers how many files it removed. A file
    // is removed only when it is a regular file, still the very file the move created (same device
    // and file number) and looks like one: a temporary copy by its name, a placeholder by being empty.
    // A move whose copy has its final name is finished (its source, still the file copied, removed);
    // any other is undone (its copy removed, a parked source put back under its name, or a numbered
    // name when that is taken, never over anything). An entry that cannot be acted on now (its folder
    // unreachable, its drive not mounted, the file system refusing) stays for the next start; the
    // others are closed, except finished moves whose history entry is not saved yet. Hidden parked
    // files that no entry names in the folders `watched` are put back under a name of their own.
    std::ptrdiff_t sweep(const std::vector<std::string>& watched = {});

    [[nodiscard]] const std::optional<Spoiled>& spoiled() const { return spoiled_; }

    // Renames `hidden` in the folder open as `folder` back to `name`, or to the first free numbered
    // form of it, never replacing anything. False with errno set when no name could be had.
    [[nodiscard]] static bool putBack(int folder, const std::string& hidden, const std::string& name) {
        return putBack(folder, hidden, folder, name);
    }
    // The same from one folder into another.
    [[nodiscard]] static bool putBack(int fromFolder, const std::string& hidden, int toFolder,
                                      const std::string& name);
    // A new hidden name for a source set aside.
    [[nodiscard]] static std::string parkedName();

    [[nodiscard]] const std::optional<std::string>& path() const { return path_; }

private:
    bool write() const; // with mutex_ held; false with errno set when the file could not be written
    // With mutex_ held: lists the move as finished with `record`; false when it already was.
    bool markFinished(const MoveRecord& record);
    bool add(Entry entry);
    void read();
    enum class Outcome { done, keep };
    Outcome sweepEntry(const Entry& entry, std::ptrdiff_t& removed);
    Outcome sweepMove(const Move& move);

    const std::optional<std::string> path_;
    std::map<std::string, Entry> entries_;
    std::map<Uuid, Move> moves_;
    std::optional<Spoiled> spoiled_;
    bool protects_ = false;          // the spoiled file could not be set aside: nothing is written
    mutable bool unwritten_ = false; // finished moves are listed that the file does not hold yet
    // Each finished move's text in the file: it no longer changes, and a long run of moves lists many.
    mutable std::map<Uuid, std::string> finishedText_;
    mutable std::mutex mutex_;
};

void to_json(nlohmann::json& j, const InflightJournal::Entry& entry); // identity only when known
void from_json(const nlohmann::json& j, InflightJournal::Entry& entry);
void to_json(nlohmann::json& j, const InflightJournal::Move& move);
void from_json(const nlohmann::json& j, InflightJournal::Move& move);

} // namespace lumaro

template <>
struct std::hash<lumaro::InflightJournal::Entry> {
    size_t operator()(const lumaro::InflightJournal::Entry& entry) const noexcept;
};
