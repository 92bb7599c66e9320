#include "LumaroCore/Moving/Mover.h"
#include "LumaroCore/Moving/MoverBatch.h"

#include "LumaroCore/Common/Uuid.h"
#include "LumaroCore/Facts/NumberedNames.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Moving/RenameCheck.h"
#include "LumaroCore/Moving/Trash.h"
#include "LumaroCore/Moving/Volumes.h"
#include "LumaroCore/Records/MoveError.h"
#include "LumaroCore/Rules/Destinations.h"
#include "Platform/System/ExclusiveRename.h"
#include "Platform/System/FileCopy.h"
#include "Platform/System/FileRemoval.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/FileWriting.h"
#include "Platform/System/Sys.h"
#include "Platform/System/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unordered_map>
#include <vector>

namespace lumaro::Mover {
namespace {

using sys::FileIdentity;

bool isLocked(const sys::FileStat& stat) {
    return stat.immutable || stat.appendOnly;
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The same file, unchanged: what a copy was taken from is still what it was. The status-change time
// catches contents rewritten with their times put back, since nobody can set it back; but a rename of
// ours changes it too, so after one only the other three and the identity can tell.
bool sameContent(const sys::FileStat& a, const sys::FileStat& b, bool compareChangeTime) {
    return a.identity() == b.identity() && a.size == b.size && sameTime(a.modified, b.modified) &&
           (!compareChangeTime || sameTime(a.changed, b.changed));
}

void endEntry(InflightJournal* journal, const std::string& path) {
    if (journal) journal->end(path);
}

// A journal that cannot record what a move is about to do stops the move before it does it.
MoveError journalFailure(const std::string& subject) {
    return MoveError::failed(subject, errno == 0 ? EIO : errno);
}

// The journal's account of one move, each step written down before it is taken, so that the next
// start can finish or undo the move. Closed on the way out, unless the move is done (its history
// entry then stays listed until it is saved) or left for the next start.
class Account {
public:
    Account(InflightJournal* journal, InflightJournal::Move move)
        : journal_(journal), move_(std::move(move)) {}
    ~Account() {
        if (journal_ && opened_ && !kept_) journal_->close(move_.id);
    }
    Account(const Account&) = delete;
    Account& operator=(const Account&) = delete;

    [[nodiscard]] bool hasRecord() const { return move_.record.has_value(); }

    // Writes the move down, or its next step; throws, naming `subject`, when that cannot be done.
    void step(const std::function<void(InflightJournal::Move&)>& edit, const std::string& subject) {
        if (!journal_) return;
        // A move without a history entry is named only once it is written down: most never are.
        if (!opened_ && !move_.record) move_.id = Uuid::random();
        edit(move_);
        if (!(opened_ ? journal_->change(move_.id, edit) : journal_->open(move_)))
            throw journalFailure(subject);
        opened_ = true;
    }
    // `later`: the move's open entry on disk is enough to finish it after a crash (a rename), so its
    // record reaches the file with the next write.
    void placed(const Placed& placed, bool later = false) {
        if (!journal_) return;
        kept_ = true;
        if (!move_.record) {
            if (opened_) journal_->close(move_.id);
            return;
        }
        MoveRecord record = *move_.record;
        recordPlacement(record, placed);
        if (later && opened_) {
            journal_->finishedLater(record);
        } else {
            journal_->finished(record);
        }
    }
    void keep() { kept_ = true; }

private:
    InflightJournal* journal_;
    InflightJournal::Move move_;
    bool opened_ = false;
    bool kept_ = false;
};

bool isSingleName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// mkdir -p with default permissions. False with errno set when a folder cannot be made or something
// other than a folder is in the way.
bool makeFolders(const std::string& path) {
    auto& c = sys::calls();
    if (c.mkdir(path.c_str(), 0777) == 0) return true;
    if (errno == ENOENT) {
        const std::string up = Paths::parent(path);
        if (up.empty() || up == path || !makeFolders(up)) return false;
        if (c.mkdir(path.c_str(), 0777) == 0) return true;
    }
    if (errno != EEXIST) return false;
    const auto stat = sys::statPath(path, true);
    if (stat && stat->isDirectory()) return true;
    errno = stat ? ENOTDIR : EEXIST;
    return false;
}

// The destination folder, held open for the whole move: every name the move makes or removes there
// goes through this descriptor, so a folder swapped for a link meanwhile cannot send the file
// elsewhere.
struct Folder {
    std::string path;
    sys::UniqueFd fd;
    sys::FileStat stat;

    [[nodiscard]] std::string operator/(const std::string& name) const {
        return Paths::appending(path, name);
    }
};

// Opens the folder at `path`, by a path descriptor (enough for the *at calls, and the folder need
// not be readable); nothing when nothing is there.
std::optional<Folder> openFolder(const std::string& path) {
    auto& c = sys::calls();
    constexpr int flags = O_PATH | O_DIRECTORY | O_NOFOLLOW;
    Folder folder{.path = path, .fd = sys::UniqueFd(c.open(path.c_str(), flags, 0)), .stat = {}};
    // The chosen folder is itself a link (refused as ELOOP, or ENOTDIR beside O_DIRECTORY): the move
    // goes to where it leads now, and says so.
    if (!folder.fd && (errno == ELOOP || errno == ENOTDIR)) {
        if (const auto stat = sys::statPath(path, false);
            stat && stat->type == sys::FileStat::Type::symlink) {
            folder.path = Paths::canonical(path);
            folder.fd = sys::UniqueFd(c.open(folder.path.c_str(), flags, 0));
        } else {
            errno = ENOTDIR;
        }
    }
    if (!folder.fd) {
        if (errno == ENOENT) return std::nullopt;
        if (errno == ENOTDIR || errno == ELOOP) throw MoveError::destinationMissing(path);
        throw MoveError::ofFailedCall(errno, path);
    }
    const auto stat = sys::statFd(folder.fd.get());
    if (!stat) throw MoveError::failed(path, errno == 0 ? EIO : errno);
    folder.stat = *stat;
    return folder;
}

// Makes sure `folder` is there to move into and opens it.
Folder prepare(const std::string& folder, const std::optional<std::string>& base) {
    if (auto opened = openFolder(folder)) return std::move(*opened);
    if (base && !sys::statPath(*base, true)) {
        if (const auto volume = Volumes::unmountedVolume(*base, Destinations::driveLists()))
            throw MoveError::driveNotConnected(*volume);
        throw MoveError::destinationMissing(*base);
    }
    if (makeFolders(folder)) {
        if (auto opened = openFolder(folder)) return std::move(*opened);
        throw MoveError::destinationMissing(folder); // gone again at once
    }
    // A folder that cannot be made is no missing source.
    if (errno == ENOENT) throw MoveError::failed(folder, ENOENT);
    throw MoveError::ofFailedCall(errno, folder);
}

// Whether `path` still leads to the folder held as `held`: not renamed, removed or replaced since.
bool stillLeadsTo(const std::string& path, const sys::FileIdentity& held) {
    const auto now = sys::statPath(path, true);
    return now && now->identity() == held;
}

// Where a file put into `folder` as `name` is now: below the folder's path, unless that path has been
// given to another folder meanwhile; then where the kernel says the folder went.
std::string placedPath(const Folder& folder, const std::string& name) {
    if (stillLeadsTo(folder.path, folder.stat.identity())) return folder / name;
    const std::string self = "/proc/self/fd/" + std::to_string(folder.fd.get());
    if (const auto real = sys::calls().realpath(self.c_str())) return Paths::appending(*real, name);
    return folder / name;
}

struct Created {
    sys::UniqueFd fd;
    FileIdentity identity;
};

// Creates the empty file `name` in `folder` (owner-only), failing when the name is taken, with its
// journal entry opened first and its identity recorded. Where the file system allows, the file is
// made without a name and linked in only once its identity is in the journal, so no crash can leave it
// behind unidentified (the sweep removes only identified files). On failure the entry is closed again
// and errno says why. A journal that cannot be written throws, naming `subject`, before anything
// stays behind.
std::optional<Created> createRecorded(const Folder& folder, const std::string& name, bool placeholder,
                                      InflightJournal* journal, const std::string& subject) {
    auto& c = sys::calls();
    const std::string path = folder / name;
    if (journal && !journal->begin(path, placeholder, folder.stat.identity())) throw journalFailure(subject);
    const auto fail = [&](int error) -> std::optional<Created> {
        endEntry(journal, path);
        errno = error;
        return std::nullopt;
    };

    if (sys::UniqueFd fd(c.openat(folder.fd.get(), ".", O_TMPFILE | O_WRONLY, 0600)); fd) {
        if (const auto stat = sys::statFd(fd.get())) {
            if (journal && !journal->identify(path, stat->identity())) {
                const MoveError error = journalFailure(subject);
                endEntry(journal, path);
                throw error; // the nameless file goes with its descriptor
            }
            const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
            if (c.linkat(AT_FDCWD, self.c_str(), folder.fd.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                return Created{std::move(fd), stat->identity()};
            if (errno == EEXIST) return fail(EEXIST);
        }
    }
    // No nameless files here (or no /proc): create it under its name.
    sys::UniqueFd fd(c.openat(folder.fd.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600));
    if (!fd) return fail(errno);
    const auto stat = sys::statFd(fd.get());
    if (!stat) {
        const int error = errno;
        fd.reset();
        // Made by us an instant ago, and O_EXCL made sure it is ours.
        (void)c.unlinkat(folder.fd.get(), name.c_str(), 0);
        return fail(error);
    }
    if (journal && !journal->identify(path, stat->identity())) {
        const MoveError error = journalFailure(subject);
        fd.reset();
        (void)sys::unlinkIfSame(folder.fd.get(), name, stat->identity());
        endEntry(journal, path);
        throw error;
    }
    return Created{std::move(fd), stat->identity()};
}

// What the commit puts in place: a name in a folder (or AT_FDCWD and a path), and its path for the
// user's sentences.
struct Source {
    int folder;
    std::string name;
    std::string path;
};

// For file systems whose rename cannot refuse an existing name: claims `name` with an empty file of
// our own, then renames over it once it is confirmed to be still that file. False when the name is
// taken.
bool commitWithPlaceholder(const Source& file, const Folder& folder, const std::string& name,
                           InflightJournal* journal) {
    const std::string destination = folder / name;
    auto created = createRecorded(folder, name, true, journal, file.path);
    if (!created) {
        if (errno == EEXIST) return false;
        throw MoveError::ofFailedCall(errno, destination);
    }
    const FileIdentity placeholder = created->identity;
    created->fd.reset();

    const auto now = sys::statAt(folder.fd.get(), name);
    if (!now || now->identity() != placeholder || now->size != 0) {
        endEntry(journal, destination); // someone else's file now; theirs to keep
        return false;
    }
    if (sys::calls().renameat(file.folder, file.name.c_str(), folder.fd.get(), name.c_str()) == 0) {
        endEntry(journal, destination);
        return true;
    }
    const int error = errno;
    (void)sys::unlinkIfSame(folder.fd.get(), name, placeholder);
    endEntry(journal, destination);
    throw MoveError::ofFailedCall(error, destination, file.path, destination);
}

// Puts `file` into `folder` under `name`, or the first free numbered name when keeping both, without
// ever replacing anything, and answers the name it got. Nothing when the folder is on another mount
// (EXDEV): the caller decides.
std::optional<std::string> commit(const Source& file, const Folder& folder, const std::string& name,
                                  bool keepBoth, InflightJournal* journal, const Hooks& hooks,
                                  const std::function<void(const std::string&)>& announce = nullptr) {
    for (int n = 1;; ++n) {
        const std::string candidate = NumberedNames::numbered(name, n);
        if (announce) announce(candidate);
        if (hooks.beforeCommit) hooks.beforeCommit(folder / candidate);
        if (sys::renameExclusivelyAt(file.folder, file.name, folder.fd.get(), candidate) == 0)
            return candidate;
        int error = errno;
        if (sys::cannotRenameExclusively(error)) {
            if (commitWithPlaceholder(file, folder, candidate, journal)) return candidate;
            error = EEXIST;
        }
        switch (error) {
        case EEXIST:
            if (n >= NumberedNames::maxNumber) throw MoveError::failed(file.path, EEXIST);
            if (keepBoth) continue;
            throw MoveError::nameTaken(folder / name);
        case EXDEV:
            return std::nullopt;
        default:
            // The folder itself deleted meanwhile: that is what the user needs to hear of.
            if (error == ENOENT) {
                if (const auto now = sys::statFd(folder.fd.get()); now && now->linkCount == 0)
                    throw MoveError::destinationMissing(folder.path);
            }
            throw MoveError::ofFailedCall(error, folder / candidate, file.path, folder / candidate);
        }
    }
}

// Removes the source of a finished copy, acting only on the file that was copied: a check made by
// name cannot guard a removal made by name, since another program (a browser finishing a second
// download of that name) may put a new file there in between. So the source is first renamed,
// exclusively, to a hidden name in its own folder that no one else uses, listed in the journal; the
// file under that name is then checked to be the copied file, unchanged, and only then deleted.
// Anything else found there goes back under the source's name, never over anything. Throws when the
// source is not removed; it is then where it was, or, when no name could be had for it again,
// `stillParked` and listed in the journal for the next sweep to put back.
void removeSource(const std::string& source, int in, const sys::FileStat& opened, const Context& context,
                  Account& account, bool& stillParked) {
    auto& c = sys::calls();
    const std::string folderPath = Paths::parent(source);
    const std::string name = Paths::lastComponent(source);
    // A path descriptor: the folder need only let us rename and remove in it.
    const sys::UniqueFd folder(c.open(folderPath.c_str(), O_PATH | O_DIRECTORY, 0));
    if (!folder) throw MoveError::ofFailedCall(errno, source);

    // The last look before a rename of ours changes the status-change time.
    if (const auto now = sys::statAt(folder.get(), name); !now) {
        throw errno == ENOENT ? MoveError::sourceMissing(source) : MoveError::changed(source);
    } else if (!sameContent(*now, opened, true)) {
        throw MoveError::changed(source);
    }

    const std::string hidden = InflightJournal::parkedName();
    const std::string parked = Paths::appending(folderPath, hidden);
    account.step([&](InflightJournal::Move& m) { m.parked = hidden; }, source);
    int moved = sys::renameExclusivelyAt(folder.get(), name, folder.get(), hidden);
    // Without exclusive renames a fresh UUID name is still one nobody else has.
    if (moved != 0 && sys::cannotRenameExclusively(errno))
        moved = c.renameat(folder.get(), name.c_str(), folder.get(), hidden.c_str());
    if (moved != 0) {
        const int error = errno;
        throw error == EPERM ? MoveError::locked(source) : MoveError::ofFailedCall(error, source);
    }
    if (context.hooks.sourceParked) context.hooks.sourceParked(parked);

    // Back under its name, unless no name can be had: then it stays listed for the next sweep.
    const auto restore = [&](const MoveError& error) {
        if (InflightJournal::putBack(folder.get(), hidden, name)) return error;
        // Whatever lies there now stays listed for the next sweep, and the copy stays too.
        stillParked = true;
        return MoveError::failed(source, errno == 0 ? EIO : errno);
    };
    const auto file = sys::statAt(folder.get(), hidden);
    const auto copied = sys::statFd(in);
    if (!file || !copied || file->identity() != opened.identity() || !sameContent(*copied, opened, false))
        throw restore(MoveError::changed(source));
    if (c.unlinkat(folder.get(), hidden.c_str(), 0) != 0) {
        const int error = errno;
        throw restore(error == EPERM ? MoveError::locked(source) : MoveError::ofFailedCall(error, source));
    }
}

Placed copyAcross(const std::string& source, const sys::FileStat& sourceStat, const Folder& folder,
                  const std::string& name, bool keepBoth, const Context& context, Account& account) {
    auto& c = sys::calls();
    InflightJournal* const journal = context.journal;
    MoveProgress* const progress = context.progress;
    // Non-blocking, so that a pipe in place of the file cannot hang the move.
    const sys::UniqueFd in(c.open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0));
    if (!in) throw MoveError::ofFailedCall(errno, source);
    const auto opened = sys::statFd(in.get());
    if (!opened) throw MoveError::failed(source, errno);
    if (opened->identity() != sourceStat.identity()) throw MoveError::changed(source);
    if (!opened->isRegular()) throw MoveError::failed(source, opened->isDirectory() ? EISDIR : EINVAL);

    const std::string temporaryName = std::string(InflightJournal::temporaryPrefix) +
                                      Uuid::random().string() + std::string(InflightJournal::temporarySuffix);
    const std::string temporary = folder / temporaryName;
    account.step(
        [&](InflightJournal::Move& m) {
            m.sourceSize = opened->size;
            m.sourceModified =
                static_cast<std::int64_t>(opened->modified.tv_sec) * 1'000'000'000 + opened->modified.tv_nsec;
            m.temporary = temporaryName;
        },
        source);
    auto created = createRecorded(folder, temporaryName, false, journal, source);
    if (!created) throw MoveError::ofFailedCall(errno, folder.path);
    sys::UniqueFd out = std::move(created->fd);
    const FileIdentity copy = created->identity;

    // Every failure before the commit: the temporary goes, the source stays as it was.
    const auto discard = [&] {
        out.reset();
        (void)sys::unlinkIfSame(folder.fd.get(), temporaryName, copy);
        endEntry(journal, temporary);
    };
    const auto failWith = [&](const MoveError& error) {
        discard();
        return error;
    };

    if (progress) progress->start(opened->size);
    const int copied = context.hooks.copy
                           ? context.hooks.copy(in.get(), out.get())
                           : sys::copyFile(in.get(), out.get(), [progress](std::int64_t bytes) {
                                 return MoveProgress::copyStatus(progress, bytes);
                             });
    if (copied != 0) {
        const int error = errno;
        if (progress && progress->isCancelled()) throw failWith(MoveError::cancelled(source));
        throw failWith(MoveError::ofFailedCall(error, folder.path));
    }
    if (progress) progress->finish();

    // A copy that did not reach the disk in full is no copy.
    if (c.fsync(out.get()) != 0) throw failWith(MoveError::failed(folder.path, errno));
    const auto written = sys::statFd(out.get());
    if (!written) throw failWith(MoveError::failed(folder.path, errno));
    if (out.close() != 0) throw failWith(MoveError::failed(folder.path, errno));

    if (written->size != opened->size) throw failWith(MoveError::changed(source));
    if (progress && progress->isCancelled()) throw failWith(MoveError::cancelled(source));
    if (const auto now = sys::statPath(source, false); !now || !sameContent(*now, *opened, true))
        throw failWith(MoveError::changed(source));

    std::optional<std::string> placed;
    try {
        // Each name is written down before the copy takes it: from then on the next start finishes
        // the move rather than undoing it.
        placed = commit({folder.fd.get(), temporaryName, temporary}, folder, name, keepBoth, journal,
                        context.hooks, [&](const std::string& candidate) {
                            account.step(
                                [&](InflightJournal::Move& m) {
                                    m.copy = copy;
                                    m.committed = candidate;
                                },
                                source);
                        });
    } catch (const MoveError&) {
        discard();
        throw;
    }
    if (!placed) throw failWith(MoveError::failed(temporary, EXDEV));

    // From here the copy has its name; undoing the move means removing that copy again, but only
    // while it is still the very file written above.
    const auto withdraw = [&](const MoveError& error) {
        (void)sys::unlinkIfSame(folder.fd.get(), *placed, copy);
        endEntry(journal, temporary);
        return error;
    };
    if (!sys::flushFolder(folder.fd.get())) throw withdraw(MoveError::failed(folder.path, errno));
    if (context.hooks.beforeRemovingSource) context.hooks.beforeRemovingSource(source);
    bool stillParked = false;
    try {
        removeSource(source, in.get(), *opened, context, account, stillParked);
    } catch (const MoveError& error) {
        if (!stillParked) throw withdraw(error);
        // The next start finishes it: the copy is whole and the source listed where it lies.
        account.keep();
        endEntry(journal, temporary);
        throw;
    }
    Placed result{.path = placedPath(folder, *placed), .identity = copy};
    account.placed(result);
    endEntry(journal, temporary);
    return result;
}

// Puts the file at `source` (examined as `stat`) into `folder` as `name`: a rename when the folder is
// on the same device, else a copy. `inBatch`: a rename's history entry is written with the next
// write to the journal, which the batch flushes at its end.
Placed place(const std::string& source, const sys::FileStat& stat, const Folder& folder,
             const std::string& name, bool keepBoth, const Context& context, bool inBatch = false) {
    Account account(context.journal, InflightJournal::Move{.id = context.record ? context.record->id : Uuid{},
                                                           .record = context.record,
                                                           .source = source,
                                                           .sourceIdentity = stat.identity(),
                                                           .folder = folder.path,
                                                           .folderIdentity = folder.stat.identity()});
    if (folder.stat.device == stat.device) {
        // A rename needs writing down only for its history entry; a copy always is.
        if (account.hasRecord()) account.step([](InflightJournal::Move&) {}, source);
        if (auto placed =
                commit({AT_FDCWD, source, source}, folder, name, keepBoth, context.journal, context.hooks)) {
            // Renamed by path: whatever had the source's name then is what moved.
            const auto moved = RenameCheck::confirm(source, stat.identity(), folder.fd.get(), *placed);
            if (!moved) throw MoveError::changed(source);
            Placed result{.path = placedPath(folder, *placed), .identity = *moved};
            account.placed(result, inBatch);
            return result;
        }
    }
    return copyAcross(source, stat, folder, name, keepBoth, context, account);
}

} // namespace

struct Batch::Held {
    // Descriptors are a scarce per-process resource: a batch spread over more folders than this lets
    // one go for each it opens, so that it never starves the rest of the program.
    static constexpr std::size_t kMostHeld = 32;

    std::unordered_map<std::string, Folder> folders;
    // The journals whose renames' records wait for the batch's end.
    std::vector<InflightJournal*> journals;

    void uses(InflightJournal* journal) {
        if (journal && std::ranges::find(journals, journal) == journals.end()) journals.push_back(journal);
    }

    // The folder a move into `path` uses: the one held, else opened (and made) now, saying so.
    const Folder& folder(const std::string& path, const std::optional<std::string>& base, bool& opened) {
        if (const auto found = folders.find(path); found != folders.end()) return found->second;
        opened = true;
        Folder fresh = prepare(path, base);
        if (folders.size() >= kMostHeld) folders.erase(folders.begin());
        return folders.emplace(path, std::move(fresh)).first->second;
    }
    // After each move: a folder whose path no longer leads to it (renamed, removed, replaced) is let
    // go, so the next move opens whatever the path leads to then, as a move of its own would.
    void check(const std::string& path, const Folder& folder, const Placed& placed) {
        if (Paths::parent(placed.path) != folder.path) forget(path);
    }
    void forget(const std::string& path) { folders.erase(path); }

    // The folders the sources are in, held the same way, so that each move looks at its file by its
    // name alone rather than along its whole path.
    std::unordered_map<std::string, sys::UniqueFd> sources;

    // The folder holding `source` and the name there: held, else opened now (saying so); -1 when the
    // source is not a name in a folder that can be opened, and is then looked at by its path.
    int sourceFolder(const std::string& source, bool& opened) {
        const std::string path = Paths::parent(source);
        if (path.empty() || !isSingleName(Paths::lastComponent(source)) ||
            Paths::appending(path, Paths::lastComponent(source)) != source)
            return -1;
        if (const auto found = sources.find(path); found != sources.end()) return found->second.get();
        sys::UniqueFd fd(sys::calls().open(path.c_str(), O_PATH | O_DIRECTORY, 0));
        if (!fd) return -1;
        opened = true;
        if (sources.size() >= kMostHeld) sources.erase(sources.begin());
        return sources.emplace(path, std::move(fd)).first->second.get();
    }
    // After a failed move: whether the source's folder held from before is no longer where its path
    // leads (renamed, removed, replaced), and so let go; the move then looks again by the path.
    bool sourceFolderMoved(const std::string& source) {
        const auto found = sources.find(Paths::parent(source));
        if (found == sources.end()) return false;
        const auto held = sys::statFd(found->second.get());
        if (held && stillLeadsTo(found->first, held->identity())) return false;
        sources.erase(found);
        return true;
    }
};

Batch::Batch() : held_(std::make_unique<Held>()) {}
Batch::~Batch() {
    for (InflightJournal* journal : held_->journals)
        journal->flush();
}

void recordPlacement(MoveRecord& entry, const Placed& placed) {
    entry.name = Paths::lastComponent(placed.path);
    entry.to = placed.path;
    entry.fileID = placed.identity.fileID;
    entry.device = placed.identity.device;
}

namespace {

Placed moveInto(const Request& request, const Context& context, Batch* batch) {
    // In a batch the file is looked at through its folder, held open; its rename still goes by its
    // path, and what that rename took is checked against this look like any other.
    Batch::Held* const held = batch ? &batch->held() : nullptr;
    bool sourceOpened = false;
    const int from = held ? held->sourceFolder(request.source, sourceOpened) : -1;
    const Folder* folder = nullptr;
    bool opened = false;
    try {
        const auto stat = from >= 0 ? sys::statAt(from, Paths::lastComponent(request.source))
                                    : sys::statPath(request.source, false);
        if (!stat) throw MoveError::sourceMissing(request.source);
        if (isLocked(*stat)) throw MoveError::locked(request.source);
        const std::string name = request.name.value_or(Paths::lastComponent(request.source));
        // A name that is not one path component would put the file somewhere other than the folder
        // that was checked and chosen.
        if (!isSingleName(name)) throw MoveError::failed(request.source, EINVAL);
        const auto into = [&](const Folder& to) {
            // A copy learns of a taken name before it copies; a rename learns it from the rename.
            if (!request.keepBoth && to.stat.device != stat->device && sys::statAt(to.fd.get(), name))
                throw MoveError::nameTaken(to / name);
            return place(request.source, *stat, to, name, request.keepBoth, context, batch != nullptr);
        };
        if (!held) return into(prepare(request.folder, request.base));

        held->uses(context.journal);
        folder = &held->folder(request.folder, request.base, opened);
        Placed placed = into(*folder);
        held->check(request.folder, *folder, placed);
        return placed;
    } catch (const MoveError&) {
        if (!held) throw;
        // Held from an earlier move and gone since (removed, replaced): this move opens the folder
        // afresh, as it would alone.
        bool again = from >= 0 && !sourceOpened && held->sourceFolderMoved(request.source);
        if (folder) {
            const bool gone = !stillLeadsTo(folder->path, folder->stat.identity());
            held->forget(request.folder);
            again = again || (!opened && gone);
        }
        if (!again) throw;
    }
    return moveInto(request, context, batch);
}

} // namespace

Placed move(const Request& request, const Context& context) {
    return moveInto(request, context, nullptr);
}

Placed move(const Request& request, const Context& context, Batch& batch) {
    return moveInto(request, context, &batch);
}

bool crossesVolumes(const std::string& source, const std::string& folder) {
    const auto stat = sys::statPath(source, false);
    if (!stat) return false;
    const auto target = Volumes::nearestExisting(folder);
    return !target || !Volumes::sameMount(*stat, *target);
}

Placed trash(const std::string& path) {
    const auto stat = sys::statPath(path, false);
    if (!stat) throw MoveError::sourceMissing(path);
    if (isLocked(*stat)) throw MoveError::locked(path);
    auto trashed = Trash::put(path, stat->identity());
    return {.path = std::move(trashed.path), .identity = trashed.identity};
}

Placed undo(const MoveRecord& record, const Context& context) {
    const auto stat = sys::statPath(record.to, false);
    if (!stat) throw MoveError::nothingToUndo(record.to);
    if (record.fileID && record.device &&
        FileIdentity{.fileID = *record.fileID, .device = *record.device} != stat->identity())
        throw MoveError::replaced(record.to);
    if (isLocked(*stat)) throw MoveError::locked(record.to);
    // The former folder is never made again: on a drive that is not plugged in, its empty mount point
    // would take the file and hide it there.
    const std::string former = Paths::parent(record.from);
    std::optional<Folder> folder = openFolder(former);
    if (!folder) throw MoveError::destinationMissing(former);
    Placed placed = place(record.to, *stat, *folder, Paths::lastComponent(record.from), true, context);
    if (record.toTrash) Trash::forget(record.to, record.from);
    return placed;
}

std::optional<FileIdentity> identity(const std::string& path) {
    const auto stat = sys::statPath(path, false);
    if (!stat) return std::nullopt;
    return stat->identity();
}

std::string uniqueURL(const std::string& folder, const std::string& name) {
    for (int n = 1;; ++n) {
        std::string candidate = Paths::appending(folder, NumberedNames::numbered(name, n));
        if (!sys::statPath(candidate, true)) return candidate;
    }
}

} // namespace lumaro::Mover
