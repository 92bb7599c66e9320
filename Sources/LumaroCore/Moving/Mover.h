#pragma once

#include "LumaroCore/Moving/InflightJournal.h"
#include "LumaroCore/Moving/MoveProgress.h"
#include "LumaroCore/Records/MoveRecord.h"
#include "Platform/System/FileIdentity.h"

#include <functional>
#include <optional>
#include <string>

// Every change of place of a user's file: into a folder, to the Trash, and back by undo. It never
// replaces or deletes a file it did not create itself. Within one volume a move is one exclusive
// rename; across volumes the file is copied to a hidden temporary beside its destination, flushed,
// checked against the source, put under its name without replacing anything, and only then is the
// source removed: set aside under a hidden name in its own folder, checked there to be the file that
// was copied, and deleted. The journal lists every file the move creates or sets aside while it could
// be left over. Names in the destination folder are made and removed through one descriptor of that
// folder, opened when the move begins. Every failure is a `MoveError` naming the path its sentence is
// about; the source is untouched by a move that fails. Operations block on the caller's thread and
// share nothing but the journal and the progress, so moves may run on several threads at once.
namespace lumaro::Mover {

// Ways in for tests; all absent in normal use. Callable from the moving thread.
struct Hooks {
    // Told each name just before the file is put there (each rename or placeholder attempt).
    std::function<void(const std::string& destination)> beforeCommit;
    // Replaces the copy of contents and metadata across volumes: 0 for success, else the reason in
    // errno.
    std::function<int(int source, int destination)> copy;
    // Told the source of a copy once the copy has its name, before the source is set aside.
    std::function<void(const std::string& source)> beforeRemovingSource;
    // Told the hidden name the source of a copy has just been set aside under, before it is checked
    // and deleted.
    std::function<void(const std::string& parked)> sourceParked;
};

// One move of a file into a folder.
struct Request {
    std::string source;
    std::string folder;
    // The name it gets there; else its own.
    std::optional<std::string> name;
    // A missing `folder` is created only when this exists (when given).
    std::optional<std::string> base;
    // A taken name gives the file the first free numbered name instead of failing with `nameTaken`.
    bool keepBoth = false;

    bool operator==(const Request&) const = default;
};

// What a move works with besides its file, each optional.
struct Context {
    // Lists what the move creates or sets aside while it could be left over by a crash.
    InflightJournal* journal = nullptr;
    // Counts a copy to another volume and lets it be stopped.
    MoveProgress* progress = nullptr;
    Hooks hooks;
    // The history entry the move makes (its name, place and identity are filled in once it is done).
    // With a journal it is listed from before the move until a saved state holds it, so that neither
    // a crash nor a kill loses a finished move's entry.
    std::optional<MoveRecord> record;
};

// Where a file was put, and the file itself there: a history entry's identity.
struct Placed {
    std::string path;
    sys::FileIdentity identity;

    bool operator==(const Placed&) const = default;
};

// Writes into a history entry what the move decided: the file's name and place now, and its identity
// there, which undo checks before it touches anything.
void recordPlacement(MoveRecord& entry, const Placed& placed);

// Moves the file `request.source` into `request.folder`. A missing folder is created (see `base`).
[[nodiscard]] Placed move(const Request& request, const Context& context = {});

// Whether moving `source` into `folder` (or, while it does not exist, its nearest existing ancestor)
// means copying: another device or another mount. False when the source cannot be examined.
[[nodiscard]] bool crossesVolumes(const std::string& source, const std::string& folder);

// Moves the file into the Trash of its file system.
[[nodiscard]] Placed trash(const std::string& path);

// Puts the file that `record` moved back into its former folder under its former name (numbered when
// that name is taken now). A file taken out of the Trash loses its entry there. A former folder that
// is gone is not made again (`destinationMissing`). The record itself is not changed.
[[nodiscard]] Placed undo(const MoveRecord& record, const Context& context = {});

// The identity of whatever is at `path` (a link itself), or nothing.
[[nodiscard]] std::optional<sys::FileIdentity> identity(const std::string& path);

// `folder`/`name` when nothing is there (links followed), else the first free numbered name. Only a
// prediction: moves claim their names exclusively and never rely on it.
[[nodiscard]] std::string uniqueURL(const std::string& folder, const std::string& name);

} // namespace lumaro::Mover
