#include "LumaroCore/Moving/Trash.h"

#include "LumaroCore/Common/Date.h"
#include "LumaroCore/Common/PercentCoding.h"
#include "LumaroCore/Facts/NumberedNames.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Moving/RenameCheck.h"
#include "LumaroCore/Moving/Volumes.h"
#include "LumaroCore/Records/MoveError.h"
#include "Platform/System/ExclusiveRename.h"
#include "Platform/System/FileContents.h"
#include "Platform/System/FileRemoval.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/FileWriting.h"
#include "Platform/System/Sys.h"
#include "Platform/System/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumaro::Trash {
namespace {

constexpr std::string_view kInfoSuffix = ".trashinfo";
constexpr std::string_view kHeader = "[Trash Info]";

struct Location {
    std::string folder; // holds "files" and "info"
    // The top of the drive it serves; paths in its info files are written relative to it, so they
    // still hold when the drive is mounted elsewhere.
    std::optional<std::string> top;
};

enum class Attempt { placed, unusable, otherMount };

// A folder of a Trash, created owner-only when missing. On a drive shared with other users it must be
// a real folder of the running user: a link or someone else's folder there could catch the files. The
// user's own Trash may be a link the user made.
bool usableFolder(const std::string& path, bool onDrive) {
    if (sys::calls().mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    const auto stat = sys::statPath(path, !onDrive);
    return stat && stat->isDirectory() && (!onDrive || stat->owner == ::getuid());
}

std::string infoText(const std::string& original, const Location& at) {
    std::string field = original;
    if (at.top && Paths::isInside(original, *at.top)) {
        field = original.substr(*at.top == "/" ? 1 : at.top->size() + 1);
    }
    std::string text(kHeader);
    text.append("\nPath=").append(escaped(field));
    text.append("\nDeletionDate=").append(formatLocal(now(), "yyyy-MM-dd'T'HH:mm:ss")).append("\n");
    return text;
}

Attempt tryIn(const Location& at, const std::string& path, const std::string& original,
              const sys::FileIdentity& examined, Trashed* placed) {
    const bool onDrive = at.top.has_value();
    if (!onDrive) sys::makeFolders(Paths::parent(at.folder), 0700);
    const std::string files = Paths::appending(at.folder, "files");
    const std::string info = Paths::appending(at.folder, "info");
    if (!usableFolder(at.folder, onDrive) || !usableFolder(files, onDrive) || !usableFolder(info, onDrive))
        return Attempt::unusable;

    auto& c = sys::calls();
    // The file is renamed in and checked through this descriptor.
    const sys::UniqueFd filesFolder(
        c.open(files.c_str(), O_PATH | O_DIRECTORY | (onDrive ? O_NOFOLLOW : 0), 0));
    if (!filesFolder) return Attempt::unusable;
    const std::string text = infoText(original, at);
    const std::string name = Paths::lastComponent(path);
    // The info file's name is the trashed file's name and its suffix, and must fit a name too.
    const size_t limit = NumberedNames::maxNameBytes - kInfoSuffix.size();
    for (int n = 1; n <= NumberedNames::maxNumber; ++n) {
        const std::string candidate = NumberedNames::numbered(name, n, limit);
        const std::string infoPath = Paths::appending(info, candidate + std::string(kInfoSuffix));
        sys::UniqueFd fd(c.open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600));
        if (!fd) {
            if (errno == EEXIST) continue;
            return Attempt::unusable;
        }
        const auto made = sys::statFd(fd.get());
        if (!made) {
            const int error = errno;
            (void)c.unlink(infoPath.c_str());
            throw MoveError::failed(path, error);
        }
        // The info file must be on disk, name and all, before the file is in the Trash, or a crash
        // could leave a trashed file that no one can put back.
        if (!sys::writeAll(fd.get(), text) || c.fsync(fd.get()) != 0 || fd.close() != 0 ||
            !sys::flushFolder(info)) {
            const int error = errno;
            fd.reset();
            (void)sys::unlinkIfSame(AT_FDCWD, infoPath, made->identity());
            throw MoveError::failed(path, error);
        }

        const auto renamed = [&]() -> Attempt {
            const auto moved = RenameCheck::confirm(path, examined, filesFolder.get(), candidate);
            if (!moved) {
                (void)sys::unlinkIfSame(AT_FDCWD, infoPath, made->identity());
                throw MoveError::changed(path);
            }
            *placed = {Paths::appending(files, candidate), *moved};
            return Attempt::placed;
        };
        if (sys::renameExclusivelyAt(AT_FDCWD, path, filesFolder.get(), candidate) == 0) return renamed();
        int error = errno;
        if (sys::cannotRenameExclusively(error)) {
            // The info file already claims the name among well-behaved programs.
            if (sys::statAt(filesFolder.get(), candidate)) {
                error = EEXIST;
            } else if (c.renameat(AT_FDCWD, path.c_str(), filesFolder.get(), candidate.c_str()) == 0) {
                return renamed();
            } else {
                error = errno;
            }
        }
        (void)sys::unlinkIfSame(AT_FDCWD, infoPath, made->identity());
        switch (error) {
        case EEXIST:
            continue;
        case EXDEV:
            return Attempt::otherMount;
        default:
            throw MoveError::ofFailedCall(error, path);
        }
    }
    throw MoveError::failed(path, EEXIST);
}

std::optional<std::string> pathField(std::string_view text) {
    bool inGroup = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.starts_with('[')) {
            inGroup = line == kHeader;
        } else if (inGroup && line.starts_with("Path=")) {
            return unescaped(line.substr(5));
        }
    }
    return std::nullopt;
}

} // namespace

Trashed put(const std::string& path, const sys::FileIdentity& examined) {
    const auto file = sys::statPath(path, false);
    if (!file) throw MoveError::sourceMissing(path);
    const std::string folder = Paths::canonical(Paths::parent(path));
    const std::string original = Paths::appending(folder, Paths::lastComponent(path));
    Trashed placed;

    const std::string homeTrash = Paths::homeTrash(Paths::home());
    if (const auto homeStat = Volumes::nearestExisting(homeTrash);
        homeStat && Volumes::sameMount(*homeStat, *file)) {
        switch (tryIn({homeTrash, std::nullopt}, path, original, examined, &placed)) {
        case Attempt::placed:
            return placed;
        case Attempt::unusable:
            throw MoveError::noTrash(path);
        case Attempt::otherMount:
            break; // the home trash looked near but is not: the drive's own Trash serves
        }
    }

    const std::string top = Volumes::mountTop(folder);
    const std::string uid = std::to_string(::getuid());
    std::vector<Location> locations;
    // A shared Trash counts only when it is a real folder with the sticky bit, so that users cannot
    // remove each other's folders in it.
    const std::string shared = Paths::appending(top, ".Trash");
    if (const auto stat = sys::statPath(shared, false); stat && stat->isDirectory() && (stat->mode & S_ISVTX))
        locations.push_back({Paths::appending(shared, uid), top});
    locations.push_back({Paths::appending(top, ".Trash-" + uid), top});
    for (const Location& at : locations) {
        if (tryIn(at, path, original, examined, &placed) == Attempt::placed) return placed;
    }
    throw MoveError::noTrash(path);
}

void forget(const std::string& trashed, const std::string& original) {
    const std::string files = Paths::parent(trashed);
    if (Paths::lastComponent(files) != "files") return;
    const std::string folder = Paths::parent(files);
    const std::string info = Paths::appending(Paths::appending(folder, "info"),
                                              Paths::lastComponent(trashed) + std::string(kInfoSuffix));
    const auto stat = sys::statPath(info, false);
    if (!stat || !stat->isRegular()) return;
    const auto text = sys::readContents(info);
    if (!text) return;
    auto from = pathField(*text);
    if (!from) return;
    if (!from->starts_with('/')) {
        const bool ownTrashOnDrive = Paths::lastComponent(folder).starts_with(".Trash-");
        const std::string top =
            ownTrashOnDrive ? Paths::parent(folder) : Paths::parent(Paths::parent(folder));
        from = Paths::appending(top, *from);
    }
    const std::string expected =
        Paths::appending(Paths::canonical(Paths::parent(original)), Paths::lastComponent(original));
    if (*from == expected) (void)sys::calls().unlink(info.c_str());
}

std::string escaped(std::string_view path) {
    return PercentCoding::encoded(path, [](unsigned char byte) {
        return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
               byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/';
    });
}

std::optional<std::string> unescaped(std::string_view text) {
    return PercentCoding::decoded(text);
}

} // namespace lumaro::Trash
