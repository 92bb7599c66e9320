#include "LumaroCore/Moving/Mover.h"

#include "LumaroCore/Rules/Destinations.h"
#include "LumaroCore/Records/MoveError.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Moving/Trash.h"
#include "LumaroCore/Common/Uuid.h"
#include "LumaroCore/Moving/Volumes.h"
#include "Platform/System/ExclusiveRename.h"
#include "Platform/System/FileCopy.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/FileWriting.h"
#include "Platform/System/Sys.h"
#include "Platform/System/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <vector>

namespace lumaro::Mover {
namespace {

Identity identityOf(const sys::FileStat& stat) {
    return {.inode = stat.fileID, .device = stat.device};
}

bool isLocked(const sys::FileStat& stat) {
    return stat.immutable || stat.appendOnly;
}

// The same file, unchanged: what a copy was taken from is still what lies at the path.
bool sameContent(const sys::FileStat& a, const sys::FileStat& b) {
    return a.fileID == b.fileID && a.device == b.device && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

std::optional<std::uint64_t> deviceOf(const std::string& path) {
    const auto stat = Volumes::nearestExisting(path);
    if (!stat) return std::nullopt;
    return stat->device;
}

// Removes `path` only while it is still the file the move made; anything else there is left alone.
void unlinkIfOurs(const std::string& path, const Identity& ours) {
    const auto stat = sys::statPath(path, false);
    if (stat && identityOf(*stat) == ours) (void)sys::calls().unlink(path.c_str());
}

void endEntry(InflightJournal* journal, const std::string& path) {
    if (journal) journal->end(path);
}

// The common reading of a failed call on a file: not allowed, not there, or anything else.
MoveError classified(int error, const std::string& notPermitted, const std::string& missing,
                     const std::string& failed) {
    switch (error) {
    case EPERM:
    case EACCES:
    case EROFS:
        return MoveError::notPermitted(notPermitted);
    case ENOENT:
        return MoveError::sourceMissing(missing);
    default:
        return MoveError::failed(failed, error == 0 ? EIO : error);
    }
}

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

// Makes sure `folder` is there to move into and answers what it is.
sys::FileStat prepare(const std::string& folder, const std::optional<std::string>& base) {
    if (const auto stat = sys::statPath(folder, true)) {
        if (stat->isDirectory()) return *stat;
        throw MoveError::destinationMissing(folder);
    }
    if (base && !sys::statPath(*base, true)) {
        if (const auto volume = unmountedVolume(*base)) throw MoveError::driveNotConnected(*volume);
        throw MoveError::destinationMissing(*base);
    }
    if (makeFolders(folder)) {
        if (const auto stat = sys::statPath(folder, true)) return *stat;
    }
    if (errno == EACCES || errno == EPERM) throw MoveError::notPermitted(folder);
    throw MoveError::failed(folder, errno == 0 ? EIO : errno);
}

struct Created {
    sys::UniqueFd fd;
    Identity identity;
};

// Creates the empty file `path` (owner-only), failing when the name is taken, with its journal entry
// opened first and its identity recorded. Where the file system allows, the file is made without a
// name and linked in only once its identity is in the journal, so no crash can leave it behind
// unidentified (the sweep removes only identified files). On failure the entry is closed again and
// errno says why.
std::optional<Created> createRecorded(const std::string& path, bool placeholder, InflightJournal* journal) {
    auto& c = sys::calls();
    if (journal) journal->begin(path, placeholder);
    const auto fail = [&](int error) -> std::optional<Created> {
        endEntry(journal, path);
        errno = error;
        return std::nullopt;
    };

    if (sys::UniqueFd fd(c.open(Paths::parent(path).c_str(), O_TMPFILE | O_WRONLY, 0600)); fd) {
        if (const auto stat = sys::statFd(fd.get())) {
            if (journal) journal->identify(path, stat->device, stat->fileID);
            const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
            if (c.linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
                return Created{std::move(fd), identityOf(*stat)};
            if (errno == EEXIST) return fail(EEXIST);
        }
    }
    // No nameless files here (or no /proc): create it under its name.
    sys::UniqueFd fd(c.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600));
    if (!fd) return fail(errno);
    const auto stat = sys::statFd(fd.get());
    if (!stat) {
        const int error = errno;
        fd.reset();
        (void)c.unlink(path.c_str()); // made by us an instant ago, and O_EXCL made sure it is ours
        return fail(error);
    }
    if (journal) journal->identify(path, stat->device, stat->fileID);
    return Created{std::move(fd), identityOf(*stat)};
}

// For file systems whose rename cannot refuse an existing name: claims `destination` with an empty
// file of our own, then renames over it once it is confirmed to be still that file. Nothing when the
// name is taken.
std::optional<std::string> commitWithPlaceholder(const std::string& source, const std::string& destination,
                                                 InflightJournal* journal) {
    auto created = createRecorded(destination, true, journal);
    if (!created) {
        const int error = errno;
        if (error == EEXIST) return std::nullopt;
        throw classified(error, destination, destination, destination);
    }
    const Identity placeholder = created->identity;
    created->fd.reset();

    const auto now = sys::statPath(destination, false);
    if (!now || identityOf(*now) != placeholder || now->size != 0) {
        endEntry(journal, destination); // someone else's file now; theirs to keep
        return std::nullopt;
    }
    if (sys::calls().rename(source.c_str(), destination.c_str()) == 0) {
        endEntry(journal, destination);
        return destination;
    }
    const int error = errno;
    unlinkIfOurs(destination, placeholder);
    endEntry(journal, destination);
    throw classified(error, destination, source, destination);
}

// Puts `file` into `folder` under `name`, or the first free numbered name when keeping both, without
// ever replacing anything. Nothing when the folder is on another mount (EXDEV): the caller decides.
std::optional<std::string> commit(const std::string& file, const std::string& folder, const std::string& name,
                                  bool keepBoth, InflightJournal* journal, const Hooks& hooks) {
    for (int n = 1;; ++n) {
        const std::string candidate = Paths::appending(folder, numbered(name, n));
        if (hooks.beforeCommit) hooks.beforeCommit(candidate);
        if (sys::renameExclusively(file, candidate) == 0) return candidate;
        int error = errno;
        if (sys::cannotRenameExclusively(error)) {
            if (auto placed = commitWithPlaceholder(file, candidate, journal)) return placed;
            error = EEXIST;
        }
        switch (error) {
        case EEXIST:
            if (n >= maxNumber) throw MoveError::failed(file, EEXIST);
            if (keepBoth) continue;
            throw MoveError::nameTaken(Paths::appending(folder, name));
        case EXDEV:
            return std::nullopt;
        default:
            throw classified(error, candidate, file, candidate);
        }
    }
}

std::string copyAcross(const std::string& source, const std::string& folder, const std::string& name,
                       bool keepBoth, const sys::FileStat& sourceStat, InflightJournal* journal,
                       MoveProgress* progress, const Hooks& hooks) {
    auto& c = sys::calls();
    // Non-blocking, so that a pipe in place of the file cannot hang the move.
    const sys::UniqueFd in(c.open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0));
    if (!in) throw classified(errno, source, source, source);
    const auto opened = sys::statFd(in.get());
    if (!opened) throw MoveError::failed(source, errno);
    if (identityOf(*opened) != identityOf(sourceStat)) throw MoveError::changed(source);
    if (!opened->isRegular()) throw MoveError::failed(source, opened->isDirectory() ? EISDIR : EINVAL);

    const std::string temporary =
        Paths::appending(folder, std::string(InflightJournal::temporaryPrefix) + Uuid::random().string() +
                                     std::string(InflightJournal::temporarySuffix));
    auto created = createRecorded(temporary, false, journal);
    if (!created) throw classified(errno, folder, folder, folder);
    sys::UniqueFd out = std::move(created->fd);
    const Identity copy = created->identity;

    // Every failure before the commit: the temporary goes, the source stays as it was.
    const auto discard = [&] {
        out.reset();
        unlinkIfOurs(temporary, copy);
        endEntry(journal, temporary);
    };
    const auto failWith = [&](const MoveError& error) {
        discard();
        return error;
    };

    if (progress) progress->start(opened->size);
    const int copied = hooks.copy ? hooks.copy(in.get(), out.get())
                                  : sys::copyFile(in.get(), out.get(), [progress](std::int64_t bytes) {
                                        return MoveProgress::copyStatus(progress, bytes);
                                    });
    if (copied != 0) {
        const int error = errno;
        if (progress && progress->isCancelled()) throw failWith(MoveError::cancelled(source));
        throw failWith(classified(error, folder, folder, folder));
    }
    if (progress) progress->finish();

    // A copy that did not reach the disk in full is no copy.
    if (c.fsync(out.get()) != 0) throw failWith(MoveError::failed(folder, errno));
    const auto written = sys::statFd(out.get());
    if (!written) throw failWith(MoveError::failed(folder, errno));
    if (out.close() != 0) throw failWith(MoveError::failed(folder, errno));

    if (written->size != opened->size) throw failWith(MoveError::changed(source));
    if (progress && progress->isCancelled()) throw failWith(MoveError::cancelled(source));
    if (const auto now = sys::statPath(source, false); !now || !sameContent(*now, *opened))
        throw failWith(MoveError::changed(source));

    std::optional<std::string> placed;
    try {
        placed = commit(temporary, folder, name, keepBoth, journal, hooks);
    } catch (const MoveError&) {
        discard();
        throw;
    }
    if (!placed) throw failWith(MoveError::failed(temporary, EXDEV));

    // From here the copy has its name; undoing the move means removing that copy again, but only
    // while it is still the very file written above.
    const auto withdraw = [&](const MoveError& error) {
        unlinkIfOurs(*placed, copy);
        endEntry(journal, temporary);
        return error;
    };
    if (!sys::flushFolder(folder)) throw withdraw(MoveError::failed(folder, errno));
    // The commit took a while: delete the source only if it is still the file that was copied.
    if (const auto now = sys::statPath(source, false); !now) {
        throw withdraw(errno == ENOENT ? MoveError::sourceMissing(source) : MoveError::changed(source));
    } else if (!sameContent(*now, *opened)) {
        throw withdraw(MoveError::changed(source));
    }
    if (c.unlink(source.c_str()) != 0) {
        throw withdraw(errno == EPERM ? MoveError::locked(source)
                                      : classified(errno, source, source, source));
    }
    endEntry(journal, temporary);
    return *placed;
}

// Puts the file at `source` (examined as `stat`) into `folder` as `name`: a rename when `target`
// (what lies where it goes) is on the same device, else a copy.
std::string place(const std::string& source, const sys::FileStat& stat, const std::string& folder,
                  const std::string& name, bool keepBoth, InflightJournal* journal, MoveProgress* progress,
                  const Hooks& hooks, std::optional<std::uint64_t> targetDevice) {
    if (targetDevice == stat.device) {
        if (auto placed = commit(source, folder, name, keepBoth, journal, hooks)) return *placed;
    }
    return copyAcross(source, folder, name, keepBoth, stat, journal, progress, hooks);
}

} // namespace

std::string move(const std::string& source, const std::string& folder,
                 const std::optional<std::string>& rename, const std::optional<std::string>& base,
                 bool keepBoth, InflightJournal* journal, MoveProgress* progress, const Hooks& hooks) {
    const auto stat = sys::statPath(source, false);
    if (!stat) throw MoveError::sourceMissing(source);
    if (isLocked(*stat)) throw MoveError::locked(source);
    const std::string name = rename.value_or(Paths::lastComponent(source));
    // A name that is not one path component would put the file somewhere other than the folder
    // that was checked and chosen.
    if (!isSingleName(name)) throw MoveError::failed(source, EINVAL);
    const sys::FileStat target = prepare(folder, base);
    if (!keepBoth && sys::statPath(Paths::appending(folder, name), false))
        throw MoveError::nameTaken(Paths::appending(folder, name));
    return place(source, *stat, folder, name, keepBoth, journal, progress, hooks, target.device);
}

bool crossesVolumes(const std::string& source, const std::string& folder) {
    const auto stat = sys::statPath(source, false);
    if (!stat) return false;
    const auto target = Volumes::nearestExisting(folder);
    return !target || !Volumes::sameMount(*stat, *target);
}

std::string trash(const std::string& path) {
    const auto stat = sys::statPath(path, false);
    if (!stat) throw MoveError::sourceMissing(path);
    if (isLocked(*stat)) throw MoveError::locked(path);
    return Trash::put(path);
}

std::string undo(const MoveRecord& record, InflightJournal* journal, MoveProgress* progress,
                 const Hooks& hooks) {
    const auto stat = sys::statPath(record.to, false);
    if (!stat) throw MoveError::nothingToUndo(record.to);
    if (record.fileID && record.device && (*record.fileID != stat->fileID || *record.device != stat->device))
        throw MoveError::replaced(record.to);
    if (isLocked(*stat)) throw MoveError::locked(record.to);
    const std::string folder = Paths::parent(record.from);
    const std::string name = Paths::lastComponent(record.from);
    (void)prepare(folder, std::nullopt);
    const std::string placed = place(record.to, *stat, folder, name, true, journal, progress, hooks,
                                     deviceOf(Paths::appending(folder, name)));
    if (record.toTrash) Trash::forget(record.to, record.from);
    return placed;
}

std::optional<Identity> identity(const std::string& path) {
    const auto stat = sys::statPath(path, false);
    if (!stat) return std::nullopt;
    return identityOf(*stat);
}

std::string uniqueURL(const std::string& folder, const std::string& name) {
    for (int n = 1;; ++n) {
        std::string candidate = Paths::appending(folder, numbered(name, n));
        if (!sys::statPath(candidate, true)) return candidate;
    }
}

std::string numbered(std::string_view name, int n) {
    if (n < 2) return std::string(name);
    const std::string_view extension = Paths::extension(name);
    std::string out(Paths::stem(name));
    out += " " + std::to_string(n);
    if (!extension.empty()) out += "." + std::string(extension);
    return out;
}

std::optional<std::string> unmountedVolume(const std::string& path) {
    std::vector<std::string> lists = Destinations::driveLists();
    // The most specific list first: /media/<user>/Stick is the drive Stick, not the drive <user>.
    std::sort(lists.begin(), lists.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    for (const std::string& list : lists) {
        if (!Paths::isInside(path, list)) continue;
        const std::string_view rest = std::string_view(path).substr(list.size() + 1);
        const std::string volume = Paths::appending(list, rest.substr(0, rest.find('/')));
        if (std::find(lists.begin(), lists.end(), volume) != lists.end()) return std::nullopt;
        // A drive that is not connected leaves nothing, or only the empty folder it is mounted on.
        if (!sys::statPath(volume, true) || !Volumes::isMountPoint(volume)) return volume;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace lumaro::Mover
