#pragma once

#include "LumaroCore/Moving/InflightJournal.h"
#include "LumaroCore/Moving/MoveProgress.h"
#include "LumaroCore/Records/MoveRecord.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Every change of place of a user's file: into a folder, to the Trash, and back by undo. It never
// replaces or deletes a file it did not create itself. Within one volume a move is one exclusive
// rename; across volumes the file is copied to a hidden temporary beside its destination, flushed,
// checked against the source, put under its name without replacing anything, and only then is the
// source removed, with the journal listing every file the move creates while it could be left over.
// Every failure is a `MoveError` naming the path its sentence is about; the source is untouched by a
// move that fails. Operations block on the caller's thread and share nothing but the journal and the
// progress, so moves may run on several threads at once.
namespace lumaro::Mover {

// Ways in for tests; both absent in normal use. Callable from the moving thread.
struct Hooks {
    // Told each name just before the file is put there (each rename or placeholder attempt).
    std::function<void(const std::string& destination)> beforeCommit;
    // Replaces the copy of contents and metadata across volumes: 0 for success, else the reason in
    // errno.
    std::function<int(int source, int destination)> copy;
};

// A file's identity: its file number (`sys::FileStat::fileID`) and device, of the path itself, links
// not followed.
struct Identity {
    std::uint64_t inode = 0;
    std::uint64_t device = 0;

    bool operator==(const Identity&) const = default;
};

// How many names a clash tries: the name itself, then numbers 2 up to this.
inline constexpr int maxNumber = 10000;

// Moves the file at `source` into `folder` as `rename` (else its own name) and answers where it is
// now; a clash either fails with `nameTaken` or, with `keepBoth`, gives the file the first free
// numbered name. A missing `folder` is created, but only when `base` (if given) exists. `journal`
// lists what the move creates; `progress` counts a copy to another volume and lets it be stopped.
[[nodiscard]] std::string move(const std::string& source, const std::string& folder,
                               const std::optional<std::string>& rename,
                               const std::optional<std::string>& base, bool keepBoth,
                               InflightJournal* journal, MoveProgress* progress, const Hooks& hooks = {});

// Whether moving `source` into `folder` (or, while it does not exist, its nearest existing ancestor)
// means copying: another device or another mount. False when the source cannot be examined.
[[nodiscard]] bool crossesVolumes(const std::string& source, const std::string& folder);

// Moves the file into the Trash of its file system and answers where it is there.
[[nodiscard]] std::string trash(const std::string& path);

// Puts the file that `record` moved back into its former folder under its former name (numbered when
// that name is taken now) and answers where it is. A file taken out of the Trash loses its entry
// there. The record itself is not changed.
[[nodiscard]] std::string undo(const MoveRecord& record, InflightJournal* journal, MoveProgress* progress,
                               const Hooks& hooks = {});

// The identity of whatever is at `path` (a link itself), or nothing.
[[nodiscard]] std::optional<Identity> identity(const std::string& path);

// `folder`/`name` when nothing is there (links followed), else the first free numbered name. Only a
// prediction: moves claim their names exclusively and never rely on it.
[[nodiscard]] std::string uniqueURL(const std::string& folder, const std::string& name);

// The name itself for n below 2; else the stem, a space, n, and the extension again:
// ("Report.pdf", 2) → "Report 2.pdf", ("archive.tar.gz", 2) → "archive.tar 2.gz".
[[nodiscard]] std::string numbered(std::string_view name, int n);

// The drive that a path below one of the drive lists (/media, /media/<user>, /run/media/<user>,
// /mnt) would lie on, when that drive is not mounted now: nothing there, or only the folder it would
// be mounted on. Nothing for any other path.
[[nodiscard]] std::optional<std::string> unmountedVolume(const std::string& path);

} // namespace lumaro::Mover
