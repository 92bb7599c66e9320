/*
 * Keeps a JSON list of the moves and temporary files under way, so that a later start can finish
 * or undo what was cut off. Two tables, entries by path and moves by id, are changed under one
 * mutex, and a write puts both out as one list. The constructor reads the list back; `sweep` then
 * compares it with the disk by file identity and drops what is settled. A finished move stays
 * listed until `saved` is given a history that holds its record, so the record is not lost in
 * between.
 */
#include "LumaroCore/Moving/InflightJournal.h"

#include "LumaroCore/Common/Date.h"
#include "LumaroCore/Common/Json.h"
#include "LumaroCore/Common/PathJson.h"
#include "LumaroCore/Facts/NumberedNames.h"
#include "LumaroCore/Facts/Paths.h"
#include "Platform/System/ExclusiveRename.h"
#include "Platform/System/FileContents.h"
#include "Platform/System/FileRemoval.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/PrivateFiles.h"
#include "Platform/System/Sys.h"
#include "Platform/System/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>

namespace lumaro {
namespace {

using Move = InflightJournal::Move;
using Entry = InflightJournal::Entry;

// The length test is strict, so the prefix and suffix cannot overlap and at least one byte must
// stand between them.
bool hasOurName(const std::string& path, std::string_view suffix) {
    const std::string name = Paths::lastComponent(path);
    return name.size() > InflightJournal::temporaryPrefix.size() + suffix.size() &&
           name.starts_with(InflightJournal::temporaryPrefix) && name.ends_with(suffix);
}

// The file at the entry's path is the very one the move listed, and a regular file: a file that
// merely has the listed name (a later file, someone else's) is never ours to touch.
bool isListedFile(const Entry& entry, const sys::FileStat& file) {
    return file.isRegular() && entry.identity && *entry.identity == file.identity();
}

// A placeholder is only a leftover while it is empty: once bytes are in it, it may hold somebody's
// data and stays. Other files must also bear the temporary name, since the same file under another
// name has been put to use. A parked entry stands for a source file and is therefore never a
// leftover.
bool isLeftover(const Entry& entry, const sys::FileStat& file) {
    if (entry.parkedFrom || !isListedFile(entry, file)) return false;
    if (entry.placeholder) return file.size == 0;
    return hasOurName(entry.path, InflightJournal::temporarySuffix);
}

// One number makes the recorded time easy to store and compare exactly: 1 s and 500 ns become
// 1'000'000'500.
std::int64_t nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// ENOTDIR counts as well: when a folder of the path has become a file, nothing can lie below it.
bool isGone(int error) {
    return error == ENOENT || error == ENOTDIR;
}

// Whether what lay at `path`, on the drive `device`, is out of reach for now rather than gone: the
// nearest folder above it that exists is on another drive (a drive not mounted), or cannot be looked
// at.
bool outOfReach(const std::string& path, std::uint64_t device) {
    for (std::string at = path;;) {
        const std::string up = Paths::parent(at);
        if (up.empty() || up == at) return false;
        at = up;
        // Say "/mnt/disk/a" was on device 7. With the disk unmounted, "/mnt/disk" is an ordinary
        // folder on device 1, so the answer is true and the entry is kept. Were that folder on
        // device 7, "a" would really be gone.
        if (const auto stat = sys::statPath(at, true)) return stat->device != device;
        if (!isGone(errno)) return true;
    }
}

// A folder of a move, open by a path descriptor: at its path while it is still the folder recorded,
// else among the folders beside that path (it was renamed). `retry` when it cannot be told now.
struct Reached {
    sys::UniqueFd fd;
    std::string path;
    bool retry = false;
};

// Without an identity, whatever folder stands at the path is accepted. With one, a different
// folder at the path is passed over and the search goes on. The descriptor returned keeps later
// calls on this very folder even if its path is renamed meanwhile, and `path` tells where it was
// found.
Reached reach(const std::string& path, const std::optional<sys::FileIdentity>& identity,
              std::uint64_t device) {
    auto& c = sys::calls();
    // O_PATH suffices because the descriptor only serves as the base for calls by name, and it
    // needs no read permission on the folder. O_NOFOLLOW keeps a link put in the folder's place
    // from leading elsewhere.
    constexpr int flags = O_PATH | O_DIRECTORY | O_NOFOLLOW;
    Reached found;
    if (sys::UniqueFd fd(c.open(path.c_str(), flags, 0)); fd) {
        const auto stat = sys::statFd(fd.get());
        if (!identity || (stat && stat->identity() == *identity)) {
            found.fd = std::move(fd);
            found.path = path;
            return found;
        }
    } else if (!isGone(errno) && errno != ELOOP) {
        found.retry = true;
        return found;
    }
    if (identity) {
        const std::string parent = Paths::parent(path);
        // Only the folders directly beside the old path are looked at, so a folder that was moved
        // to another parent is not found.
        if (const auto names = c.listDirectory(parent.c_str())) {
            for (const std::string& name : *names) {
                const std::string candidate = Paths::appending(parent, name);
                const auto stat = sys::statPath(candidate, false);
                if (!stat || !stat->isDirectory() || stat->identity() != *identity) continue;
                if (sys::UniqueFd fd(c.open(candidate.c_str(), flags, 0)); fd) {
                    found.fd = std::move(fd);
                    found.path = candidate;
                    return found;
                }
            }
        }
    }
    found.retry = outOfReach(path, device);
    return found;
}

// Removes `name` in `folder` while it is the file `identity`; false only when it is still there.
bool removeIfSame(int folder, const std::string& name, const sys::FileIdentity& identity) {
    if (sys::unlinkIfSame(folder, name, identity)) return true;
    // The removal may have failed because the file vanished or another took its name; either way
    // this file is no longer there to remove.
    const auto still = sys::statAt(folder, name);
    return !still || still->identity() != identity;
}

// The part between prefix and suffix must parse as a UUID, the form `parkedName` gives. This
// matters in `sweep`, which meets files in the watched folders with no entry to vouch for them.
bool isParkedName(const std::string& name) {
    if (!hasOurName(name, InflightJournal::parkedSuffix)) return false;
    const std::string_view middle = std::string_view(name).substr(
        InflightJournal::temporaryPrefix.size(),
        name.size() - InflightJournal::temporaryPrefix.size() - InflightJournal::parkedSuffix.size());
    return Uuid::parse(middle).has_value();
}

void putIdentity(Json& j, std::string_view prefix, const sys::FileIdentity& identity) {
    j[std::string(prefix) + "Device"] = identity.device;
    j[std::string(prefix) + "Inode"] = identity.fileID;
}

// Device and inode only identify a file together, so half a pair counts as none.
std::optional<sys::FileIdentity> identityField(const Json& j, std::string_view prefix) {
    const auto device = jsonOptional<std::uint64_t>(j, std::string(prefix) + "Device");
    const auto fileID = jsonOptional<std::uint64_t>(j, std::string(prefix) + "Inode");
    if (!device || !fileID) return std::nullopt;
    return sys::FileIdentity{.fileID = *fileID, .device = *device};
}

} // namespace

void to_json(nlohmann::json& j, const Entry& e) {
    j = Json{{"placeholder", e.placeholder}};
    PathJson::put(j, "path", e.path);
    if (e.identity) {
        j["device"] = e.identity->device;
        j["inode"] = e.identity->fileID;
    }
    if (e.parkedFrom) PathJson::put(j, "parkedFrom", *e.parkedFrom);
    if (e.folder) putIdentity(j, "folder", *e.folder);
}

// Only the path and the placeholder flag are required. An entry without an identity still loads,
// but `sweepEntry` then drops it without touching the file.
void from_json(const nlohmann::json& j, Entry& e) {
    e.path = PathJson::require(j, "path");
    e.placeholder = jsonRequire<bool>(j, "placeholder");
    const auto device = jsonOptional<std::uint64_t>(j, "device");
    const auto fileID = jsonOptional<std::uint64_t>(j, "inode");
    e.identity.reset();
    if (device && fileID) e.identity = sys::FileIdentity{.fileID = *fileID, .device = *device};
    e.parkedFrom = PathJson::optional(j, "parkedFrom");
    e.folder = identityField(j, "folder");
}

void to_json(nlohmann::json& j, const Move& m) {
    // The "move" key is also how `read` tells a move from an entry in the shared list, so it must
    // stay and no entry may use it.
    j = Json{{"move", m.id},
             {"sourceSize", m.sourceSize},
             {"sourceModified", m.sourceModified},
             {"placed", m.placed}};
    if (m.record) j["record"] = *m.record;
    PathJson::put(j, "source", m.source);
    putIdentity(j, "source", m.sourceIdentity);
    PathJson::put(j, "folder", m.folder);
    putIdentity(j, "folder", m.folderIdentity);
    if (m.temporary) PathJson::put(j, "temporary", *m.temporary);
    if (m.copy) putIdentity(j, "copy", *m.copy);
    if (m.committed) PathJson::put(j, "committed", *m.committed);
    if (m.parked) PathJson::put(j, "parked", *m.parked);
}

void from_json(const nlohmann::json& j, Move& m) {
    m.id = jsonRequire<Uuid>(j, "move");
    m.record = jsonOptional<MoveRecord>(j, "record");
    m.placed = jsonRequire<bool>(j, "placed");
    // The record is all a finished move is kept for; without it there would be nothing to hand to
    // the history.
    if (m.placed && !m.record) throw DecodeError("a finished move without its record");
    m.source = PathJson::optional(j, "source").value_or("");
    m.sourceSize = jsonOptional<std::int64_t>(j, "sourceSize").value_or(0);
    m.sourceModified = jsonOptional<std::int64_t>(j, "sourceModified").value_or(0);
    m.folder = PathJson::optional(j, "folder").value_or("");
    if (!m.placed) {
        // A move under way is acted on: all it needs must be there.
        const auto source = identityField(j, "source"), folder = identityField(j, "folder");
        if (m.source.empty() || m.folder.empty() || !source || !folder)
            throw DecodeError("a move without its source or folder");
        m.sourceIdentity = *source;
        m.folderIdentity = *folder;
    }
    m.temporary = PathJson::optional(j, "temporary");
    m.copy = identityField(j, "copy");
    m.committed = PathJson::optional(j, "committed");
    m.parked = PathJson::optional(j, "parked");
}

// Without a path the journal works in memory only: nothing is read, and `write` reports success.
InflightJournal::InflightJournal(std::optional<std::string> path) : path_(std::move(path)) {
    if (path_) read();
}

void InflightJournal::read() {
    (void)sys::removeUnfinishedWrites(*path_);
    std::optional<std::string> text = sys::readRegularFile(*path_, maxFileBytes);
    std::string reason;
    if (!text) {
        const int error = errno;
        // No file yet is the normal state of a first start, not a spoiled journal.
        if (error == ENOENT) return;
        if (error == EFBIG) {
            // Not read at all: no journal of ours grows this large.
            reason = "it is larger than " + std::to_string(maxFileBytes >> 20) + " MB";
        } else if (error == EINVAL) {
            reason = "it is not a plain file";
        } else {
            reason = std::string("it cannot be read (") + std::strerror(error) + ")";
        }
    }
    if (text) {
        // Each whole element of the list, also of a list cut short: what can be read is acted on.
        std::vector<Json> elements;
        bool list = false, first = true;
        // Depth 1 is a direct element of the outer list; deeper values arrive as part of their
        // element. For a text that breaks off as [{A},{B the callback has already collected A when
        // the parse fails, so A is still acted on. The first event tells whether the outermost
        // value is a list at all.
        const Json::parser_callback_t collect = [&](int depth, Json::parse_event_t event, Json& parsed) {
            if (first) list = event == Json::parse_event_t::array_start;
            first = false;
            if (list && depth == 1 &&
                (event == Json::parse_event_t::object_end || event == Json::parse_event_t::array_end ||
                 event == Json::parse_event_t::value))
                elements.push_back(parsed);
            return true;
        };
        const Json whole = Json::parse(*text, collect, false);
        std::size_t unreadable = 0;
        for (const Json& element : elements) {
            if (element.is_object() && element.contains("move")) {
                if (auto move = JsonValue::as<Move>(element)) {
                    // When an id appears twice, the later element wins; the same holds for entries
                    // with one path.
                    moves_.insert_or_assign(move->id, std::move(*move));
                    continue;
                }
            } else if (auto entry = JsonValue::as<Entry>(element)) {
                entries_.insert_or_assign(entry->path, std::move(*entry));
                continue;
            }
            ++unreadable;
        }
        if (!reason.empty()) {
        } else if (whole.is_discarded()) {
            reason = text->empty() ? "it is empty" : "it is cut short or not JSON";
        } else if (!list) {
            reason = "it is not a list";
        } else if (unreadable > 0) {
            reason = std::to_string(unreadable) + " of its entries could not be read";
        }
    }
    if (reason.empty()) return;

    // Never written over: set aside beside it, under a name of its own.
    spoiled_ = Spoiled{.reason = reason, .keptAs = std::nullopt};
    const std::string folder = Paths::parent(*path_);
    const std::string aside = "inflight-unreadable-" + std::to_string(secondsSince1970(now())) + ".json";
    const sys::UniqueFd at(sys::calls().open(folder.c_str(), O_PATH | O_DIRECTORY, 0));
    std::string kept = aside;
    if (at) {
        // A second spoiled file within the same second gets a number, as in
        // "inflight-unreadable-1700000000 2.json". Only a taken name is worth another try; any
        // other error would meet the next number too.
        for (int n = 1; n <= NumberedNames::maxNumber; ++n) {
            kept = NumberedNames::numbered(aside, n);
            if (sys::renameExclusivelyAt(at.get(), Paths::lastComponent(*path_), at.get(), kept) == 0) {
                spoiled_->keptAs = Paths::appending(folder, kept);
                return;
            }
            if (errno != EEXIST) break;
        }
    }
    // Reached when the file could not be set aside. From here on `write` leaves the file alone, so
    // its contents stay for someone to look at.
    protects_ = true;
}

// Lists the path before anything is created there, hence no identity yet. Once the file exists,
// `identify` has to add it, or a later sweep will not remove the file.
bool InflightJournal::begin(const std::string& path, bool placeholder,
                            std::optional<sys::FileIdentity> folder) {
    return add(Entry{.path = path,
                     .placeholder = placeholder,
                     .identity = std::nullopt,
                     .parkedFrom = std::nullopt,
                     .folder = folder});
}

// Writes first and lets the caller go on only when that worked. On failure the earlier entry for
// the path, if there was one, is restored, and errno still tells why the write failed.
bool InflightJournal::add(Entry entry) {
    std::lock_guard lock(mutex_);
    const std::string path = entry.path;
    const auto earlier = entries_.find(path);
    std::optional<Entry> replaced;
    if (earlier != entries_.end()) replaced = earlier->second;
    entries_.insert_or_assign(path, std::move(entry));
    if (write()) return true;
    // A move told to stop here creates nothing: the table goes back to what the file holds.
    const int error = errno;
    if (replaced) {
        entries_.insert_or_assign(path, *replaced);
    } else {
        entries_.erase(path);
    }
    errno = error;
    return false;
}

// The new identity stays in the table even when the write fails, unlike in `add`: the file exists
// by now, and the next write that succeeds will carry it.
bool InflightJournal::identify(const std::string& path, const sys::FileIdentity& identity) {
    std::lock_guard lock(mutex_);
    if (const auto it = entries_.find(path); it != entries_.end()) it->second.identity = identity;
    return write();
}

void InflightJournal::end(const std::string& path) {
    std::lock_guard lock(mutex_);
    // The result of the write is not needed: an entry left in the file is only looked at again by
    // a later sweep. An unknown path costs no write.
    if (entries_.erase(path) > 0) write();
}

std::vector<InflightJournal::Entry> InflightJournal::pending() const {
    std::lock_guard lock(mutex_);
    std::vector<Entry> out;
    out.reserve(entries_.size());
    for (const auto& [path, entry] : entries_)
        out.push_back(entry);
    return out;
}

bool InflightJournal::open(const Move& move) {
    return change(move.id, [&move](Move& m) { m = move; });
}

// Edits a copy, stores it and writes, putting the former state back when the write fails. An
// unknown id starts from a blank move, which is how `open` adds one. The edit runs with the mutex
// held, so it must not call back into the journal.
bool InflightJournal::change(const Uuid& id, const std::function<void(Move&)>& edit) {
    std::lock_guard lock(mutex_);
    const auto earlier = moves_.find(id);
    std::optional<Move> before;
    if (earlier != moves_.end()) before = earlier->second;
    Move changed = before.value_or(Move{.id = id});
    edit(changed);
    // The kept text describes the move before the edit; left in place, `write` would go on putting
    // out the old contents.
    finishedText_.erase(id);
    // An edit may replace the whole move, and its id must still equal the key it is stored under.
    changed.id = id;
    moves_.insert_or_assign(id, std::move(changed));
    if (write()) return true;
    const int error = errno;
    if (before) {
        moves_.insert_or_assign(id, *before);
    } else {
        moves_.erase(id);
    }
    errno = error;
    return false;
}

void InflightJournal::close(const Uuid& id) {
    std::lock_guard lock(mutex_);
    finishedText_.erase(id);
    if (moves_.erase(id) > 0) write();
}

// Expects the caller to hold the mutex. False means that the move was finished before, so a
// repeated report costs no write. The entry is replaced as a whole: paths and identities go, since
// only the record is still wanted.
bool InflightJournal::markFinished(const MoveRecord& record) {
    if (const auto it = moves_.find(record.id); it != moves_.end() && it->second.placed) return false;
    finishedText_.erase(record.id);
    moves_.insert_or_assign(record.id, Move{.id = record.id, .record = record, .placed = true});
    return true;
}

void InflightJournal::finished(const MoveRecord& record) {
    std::lock_guard lock(mutex_);
    if (markFinished(record)) write();
}

// Spares a disk write per file when many moves finish in a row. Until `flush` or another
// successful write, the finished state is in memory only, and after a crash the file still shows
// the move as under way.
void InflightJournal::finishedLater(const MoveRecord& record) {
    std::lock_guard lock(mutex_);
    if (markFinished(record)) unwritten_ = true;
}

void InflightJournal::flush() {
    std::lock_guard lock(mutex_);
    if (unwritten_) write();
}

// Returns copies, so `sweep` can walk them while `close` and `change` take the mutex and alter the
// table.
std::vector<InflightJournal::Move> InflightJournal::moves() const {
    std::lock_guard lock(mutex_);
    std::vector<Move> out;
    for (const auto& [id, move] : moves_)
        out.push_back(move);
    return out;
}

std::vector<MoveRecord> InflightJournal::finishedRecords() const {
    std::vector<MoveRecord> out;
    for (const Move& move : moves())
        if (move.placed && move.record) out.push_back(*move.record);
    // Oldest first; records with equal times keep the order in which `moves` gave them.
    std::ranges::stable_sort(out, {}, &MoveRecord::at);
    return out;
}

// Call this only after the history has really been stored, because the journal's copy of each
// record in it is dropped here. A move still under way stays even when its id is in the history.
void InflightJournal::saved(const std::vector<MoveRecord>& history) {
    std::set<Uuid> held;
    for (const MoveRecord& record : history)
        held.insert(record.id);
    std::lock_guard lock(mutex_);
    const auto erased = std::erase_if(
        moves_, [&held](const auto& item) { return item.second.placed && held.contains(item.first); });
    // Texts of moves that are no longer listed would otherwise pile up for as long as the program
    // runs.
    std::erase_if(finishedText_, [this](const auto& item) { return !moves_.contains(item.first); });
    if (erased > 0) write();
}

// Settles the moves first and then the single files, and last looks for parked files that nothing
// lists. "Done" drops the entry; "keep" leaves it for a later sweep, for example while a drive is
// away. The result counts removed leftovers, not files put back.
std::ptrdiff_t InflightJournal::sweep(const std::vector<std::string>& watched) {
    std::ptrdiff_t removed = 0;
    for (const Move& move : moves()) {
        if (sweepMove(move) == Outcome::done) close(move.id);
    }
    for (const Entry& entry : pending()) {
        if (sweepEntry(entry, removed) == Outcome::done) end(entry.path);
    }

    // Sources parked by a move whose entry was lost (a spoiled journal) go back under a name of their
    // own: theirs is not known.
    std::set<std::string> listed;
    // Gathered after both passes, so it names just what they kept. Those parked files still have
    // an entry that knows their real name and must not be given a made-up one here.
    for (const Entry& entry : pending())
        listed.insert(entry.path);
    for (const Move& move : moves())
        if (move.parked) listed.insert(Paths::appending(Paths::parent(move.source), *move.parked));
    for (const std::string& folder : watched) {
        const auto names = sys::calls().listDirectory(folder.c_str());
        if (!names) continue;
        const sys::UniqueFd at(sys::calls().open(folder.c_str(), O_PATH | O_DIRECTORY, 0));
        for (const std::string& name : *names) {
            if (!at || !isParkedName(name) || listed.contains(Paths::appending(folder, name))) continue;
            const auto file = sys::statAt(at.get(), name);
            if (!file || !file->isRegular()) continue;
            // The first eight characters of the UUID tell several recovered files apart, as in
            // "Recovered file 1b4e28ba". If the renaming fails, the file stays hidden and can be
            // found by a later sweep.
            const std::string uuid = name.substr(temporaryPrefix.size(), 8);
            (void)putBack(at.get(), name, "Recovered file " + uuid);
        }
    }
    return removed;
}

InflightJournal::Outcome InflightJournal::sweepEntry(const Entry& entry, std::ptrdiff_t& removed) {
    if (entry.parkedFrom) {
        // A source parked by an earlier version: back under its name, when it is still that file.
        if (!hasOurName(entry.path, parkedSuffix) ||
            Paths::parent(entry.path) != Paths::parent(*entry.parkedFrom))
            return Outcome::done;
        const Reached folder =
            reach(Paths::parent(entry.path), std::nullopt, entry.identity ? entry.identity->device : 0);
        // "Keep" when the folder may come back with its drive, "done" when it is gone for good and
        // the entry has nothing left to act on.
        if (!folder.fd) return folder.retry ? Outcome::keep : Outcome::done;
        const std::string hidden = Paths::lastComponent(entry.path);
        const auto file = sys::statAt(folder.fd.get(), hidden);
        if (!file) return isGone(errno) ? Outcome::done : Outcome::keep;
        // Another file has taken the hidden name, so the entry is dropped and the file left as it
        // is.
        if (!isListedFile(entry, *file)) return Outcome::done;
        return putBack(folder.fd.get(), hidden, Paths::lastComponent(*entry.parkedFrom)) ? Outcome::done
                                                                                         : Outcome::keep;
    }
    if (!entry.identity) return Outcome::done; // never identified: never ours to remove
    const Reached folder = reach(Paths::parent(entry.path), entry.folder, entry.identity->device);
    if (!folder.fd) return folder.retry ? Outcome::keep : Outcome::done;
    const std::string name = Paths::lastComponent(entry.path);
    const auto file = sys::statAt(folder.fd.get(), name);
    if (!file) return isGone(errno) ? Outcome::done : Outcome::keep;
    if (!isLeftover(entry, *file)) return Outcome::done;
    if (sys::unlinkIfSame(folder.fd.get(), name, *entry.identity)) {
        ++removed;
        return Outcome::done;
    }
    // The file may have vanished or been replaced just now, which settles the entry as well. Only
    // a file that is still there keeps it.
    return removeIfSame(folder.fd.get(), name, *entry.identity) ? Outcome::done : Outcome::keep;
}

InflightJournal::Outcome InflightJournal::sweepMove(const Move& move) {
    // Finished: nothing on disk to do; the entry waits for a saved state to hold its record.
    if (move.placed) return move.record ? Outcome::keep : Outcome::done;

    // The source folder has no recorded identity, so the folder now at its path is taken; the
    // checks on the file itself decide. The target folder has one and is found even after it was
    // renamed.
    const Reached source = reach(Paths::parent(move.source), std::nullopt, move.sourceIdentity.device);
    if (!source.fd && source.retry) return Outcome::keep;
    const Reached folder = reach(move.folder, move.folderIdentity, move.folderIdentity.device);
    if (!folder.fd && folder.retry) return Outcome::keep;
    const std::string name = Paths::lastComponent(move.source);
    const auto atSource = [&](const std::string& n) {
        return source.fd ? sys::statAt(source.fd.get(), n) : std::nullopt;
    };
    const auto isSource = [&](const std::optional<sys::FileStat>& file) {
        return file && file->isRegular() && file->identity() == move.sourceIdentity;
    };
    // Same size and same modification time, to the nanosecond, as when the move was listed. This
    // tells whether the user wrote to the source after the copy was taken.
    const auto asCopied = [&](const sys::FileStat& file) {
        return file.size == move.sourceSize && nanoseconds(file.modified) == move.sourceModified;
    };
    const auto finish = [&](const std::string& placedName, const sys::FileIdentity& identity) {
        if (!move.record) return Outcome::done;
        MoveRecord record = *move.record;
        record.name = placedName;
        // Built from the folder as found now, which may have a new name since the move began, so
        // that the record points to where the file really is.
        record.to = Paths::appending(folder.path, placedName);
        record.fileID = identity.fileID;
        record.device = identity.device;
        // Kept until a saved state holds the record; should this write fail, the next start finds
        // the move done on disk and finishes it again.
        (void)change(move.id, [&](Move& m) {
            m.record = record;
            m.placed = true;
        });
        return Outcome::keep;
    };

    // A rename keeps device and inode, so the source can be recognised in the target folder under
    // any name, a numbered one such as "Report 2.pdf" included. If it is in neither place, there
    // is nothing to finish and the move is dropped.
    if (!move.temporary) {
        // A rename within one volume: done when the file is no longer under its name but in the folder.
        if (isSource(atSource(name)) || !folder.fd) return Outcome::done;
        const auto names = sys::calls().listDirectory(folder.path.c_str());
        if (!names) return isGone(errno) ? Outcome::done : Outcome::keep;
        for (const std::string& candidate : *names) {
            if (isSource(sys::statAt(folder.fd.get(), candidate)))
                return finish(candidate, move.sourceIdentity);
        }
        return Outcome::done;
    }

    // A copy to another volume. It counts once it has its final name; before, the move is undone (the
    // temporary's own entry takes the temporary away).
    const auto copy =
        folder.fd && move.committed ? sys::statAt(folder.fd.get(), *move.committed) : std::nullopt;
    // Identity shows that this is the file the move wrote, and the size that it is whole. If
    // either differs, the copy does not count and the source is what must survive.
    const bool copied = copy && copy->isRegular() && move.copy && copy->identity() == *move.copy &&
                        copy->size == move.sourceSize;
    const auto parked = move.parked ? atSource(*move.parked) : std::nullopt;
    const bool parkedHere = isSource(parked);
    // Used only once `copied` holds, which guarantees the open folder, the committed name and the
    // copy's identity it relies on.
    const auto withdrawCopy = [&] {
        return removeIfSame(folder.fd.get(), *move.committed, *move.copy) ? Outcome::done : Outcome::keep;
    };
    if (!copied) {
        // The source waits under its hidden name and gets its own back. If it was never parked, it
        // needs nothing.
        if (parkedHere && !putBack(source.fd.get(), *move.parked, name)) return Outcome::keep;
        return Outcome::done;
    }
    if (parkedHere) {
        if (!asCopied(*parked)) {
            // Changed since it was copied: it is the file now, and the copy goes.
            if (!putBack(source.fd.get(), *move.parked, name)) return Outcome::keep;
            return withdrawCopy();
        }
        // The copy is complete and the source unchanged since, so removing the source is the one
        // step still open.
        if (!removeIfSame(source.fd.get(), *move.parked, move.sourceIdentity)) return Outcome::keep;
    } else if (const auto still = atSource(name); isSource(still)) {
        // The user has changed the source since it was copied: it stays, and the outdated copy
        // goes.
        if (!asCopied(*still)) return withdrawCopy();
        // Removed as the mover would: set aside under a hidden name, written down first, checked there.
        const std::string hidden = parkedName();
        // Writing the hidden name down first means that a crash after the rename leaves a file
        // this entry can trace. A crash before it does no harm either: the next sweep finds
        // nothing under the hidden name, sees the source under its own, and starts this step
        // again.
        if (!change(move.id, [&](Move& m) { m.parked = hidden; })) return Outcome::keep;
        int moved = sys::renameExclusivelyAt(source.fd.get(), name, source.fd.get(), hidden);
        // Some file systems cannot rename exclusively. A plain rename will do here, as the random
        // UUID in the hidden name leaves practically nothing to overwrite.
        if (moved != 0 && sys::cannotRenameExclusively(errno))
            moved = sys::calls().renameat(source.fd.get(), name.c_str(), source.fd.get(), hidden.c_str());
        if (moved != 0) return Outcome::keep;
        // Between the look and the rename another file could have taken the name, or the source
        // could have been written to. Checked under the hidden name, it is known what would be
        // removed; if it is not the copied file, it goes back.
        const auto set = sys::statAt(source.fd.get(), hidden);
        if (!isSource(set) || !asCopied(*set)) {
            if (!putBack(source.fd.get(), hidden, name)) return Outcome::keep;
            return withdrawCopy();
        }
        if (!removeIfSame(source.fd.get(), hidden, move.sourceIdentity)) return Outcome::keep;
    }
    // Also reached when the source is already gone from both names: the mover got as far as
    // removing it, and only the record was left to complete.
    return finish(*move.committed, *move.copy);
}

// Tries the name itself, then "Report 2.pdf", "Report 3.pdf" and so on up to the limit, without
// replacing a file seen at the name. A taken name leads to the next number, while any other error
// ends the search, since it would meet every number. False leaves the file hidden, with errno set.
bool InflightJournal::putBack(int fromFolder, const std::string& hidden, int toFolder,
                              const std::string& name) {
    for (int n = 1; n <= NumberedNames::maxNumber; ++n) {
        const std::string candidate = NumberedNames::numbered(name, n);
        int result = sys::renameExclusivelyAt(fromFolder, hidden, toFolder, candidate);
        if (result != 0 && sys::cannotRenameExclusively(errno)) {
            // No exclusive rename here: a name is only as free as a look just before can tell.
            if (sys::statAt(toFolder, candidate) || errno != ENOENT) {
                errno = EEXIST;
            } else {
                result = sys::calls().renameat(fromFolder, hidden.c_str(), toFolder, candidate.c_str());
            }
        }
        if (result == 0) return true;
        if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
}

// The form must stay one that `isParkedName` accepts, or `sweep` could no longer recover a parked
// file whose entry was lost.
std::string InflightJournal::parkedName() {
    return std::string(temporaryPrefix) + Uuid::random().string() + std::string(parkedSuffix);
}

// Puts out the complete list each time, so one success also covers changes that earlier calls left
// unwritten. Callers hold the mutex, which guards the text cache and the flag changed here as
// well.
bool InflightJournal::write() const {
    // A spoiled file that could not be set aside is never written over: this run's journal then
    // lives in memory only, as without a file.
    if (!path_ || protects_) return true;
    // Paths that are not UTF-8 travel exactly beside their readable form (PathJson).
    const auto dump = [](const Json& element) {
        // Bytes that are not valid UTF-8 are replaced; with the default handler the dump would
        // throw instead.
        return element.dump(-1, ' ', false, Json::error_handler_t::replace);
    };
    std::string text = "[";
    const auto append = [&text](std::string_view element) {
        // More than the opening bracket means that an element came before, so a comma is due.
        if (text.size() > 1) text += ',';
        text += element;
    };
    for (const auto& [path, entry] : entries_)
        append(dump(entry));
    for (const auto& [id, move] : moves_) {
        if (!move.placed) {
            append(dump(move));
            continue;
        }
        // A finished move no longer changes, so its text is made once and reused. With 500 of them
        // waiting for a saved state, a change to one running move turns only the running moves and
        // the entries into text again.
        std::string& known = finishedText_[id];
        if (known.empty()) known = dump(move);
        append(known);
    }
    text += ']';
    sys::makePrivateFolder(Paths::parent(*path_));
    if (sys::writePrivately(text, *path_)) {
        unwritten_ = false;
        return true;
    }
    // Callers pass errno on as the reason for the failure, so it must not say that there was no
    // error.
    if (errno == 0) errno = EIO;
    return false;
}

} // namespace lumaro

// Parts that are absent mix in a constant of their own, so the number of steps is the same for
// each entry. Of the folder only the inode is used: entries that differ just in the folder's
// device share a hash, which a hash may do.
size_t std::hash<lumaro::InflightJournal::Entry>::operator()(
    const lumaro::InflightJournal::Entry& e) const noexcept {
    size_t h = std::hash<std::string>{}(e.path);
    const auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(e.placeholder ? 1 : 0);
    mix(e.identity ? std::hash<std::uint64_t>{}(e.identity->device) : 0x51ED);
    mix(e.identity ? std::hash<std::uint64_t>{}(e.identity->fileID) : 0xA11CE);
    mix(e.parkedFrom ? std::hash<std::string>{}(*e.parkedFrom) : 0xB0A7);
    mix(e.folder ? std::hash<std::uint64_t>{}(e.folder->fileID) : 0xF01D);
    return h;
}
