/*
 * Takes back recorded moves, one at a time or as a batch. A move within one volume is undone on
 * the spot, while one that must be copied from another volume goes to runner_ and ends later; both
 * finish in finishUndo, which updates the history, the departure row, the known files and the
 * route, then saves. A record that is already undone or whose copy back is running is passed over,
 * so lastUndo and undoBatch apply the same test as undo.
 */
#include "LumaroCore/Common/Wording.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Moving/Mover.h"
#include "LumaroCore/Planning/Planner.h"
#include "LumaroUI/Model/AppModel.h"

#include <cerrno>

namespace lumaro {

namespace {

// The one place the model asks the mover to put a file back; never throws.
MoveOutcome runUndo(const MoveRecord& record, const Mover::Context& context) {
    // Callers handle failure only as a returned MoveOutcome, so an exception of any other type is
    // reported as an I/O error on the file's current path.
    try {
        return Mover::undo(record, context);
    } catch (const MoveError& error) {
        return error;
    } catch (...) {
        return MoveError::failed(record.to, EIO);
    }
}

// Compares where the file is now with the folder it came from. A move to the trash is always
// undone directly, whatever the volumes.
bool copiesBack(const MoveRecord& record) {
    return !record.toTrash && Mover::crossesVolumes(record.to, Paths::parent(record.from));
}

} // namespace

void AppModel::undo(const Uuid& id) {
    const auto it = std::ranges::find_if(history(), [&](const MoveRecord& r) { return r.id == id; });
    // A second start of a running copy back would orphan the first one's progress.
    if (it == history().end() || it->undone || runner_.undoing(id)) return;
    // Copied because finishUndo edits the history, and because the worker needs a record of its
    // own while the history may change.
    const MoveRecord record = *it;
    if (!copiesBack(record)) {
        finishUndo(id, runUndo(record, {.journal = journal_.get()}), false);
        return;
    }
    // Stays empty when no row shows this record; the copy then runs without reporting progress to
    // a row.
    std::optional<std::uint64_t> shown;
    const auto d = std::ranges::find_if(departures_, [&](const Departure& x) { return x.recordID == id; });
    if (d != departures_.end()) {
        shown = d->id();
        editDeparture(*shown, [](Departure& x) {
            x.status = Departure::Status::moving;
            x.progress = 0.0;
        });
    }
    log("undo " + record.name + " ⇠ " + Paths::parent(record.from) + " (another volume, in the background)");
    runner_.start(
        MoveRunner::Kind::undo, id, shown,
        [record](Mover::Context context) { return runUndo(record, context); },
        [this, id](const MoveRunner::Run&, MoveOutcome result) { finishUndo(id, std::move(result), false); });
}

// Answers true only when the file was put back and the history marked. With quiet set no notice is
// shown, which lets undoBatch sum up all its files in one.
bool AppModel::finishUndo(const Uuid& id, MoveOutcome result, bool quiet) {
    const auto belongs = [&](const Departure& x) { return x.recordID == id; };
    // Cleared before the result is looked at, so that neither success nor failure leaves a
    // progress value on the row.
    if (const auto d = std::ranges::find_if(departures_, belongs); d != departures_.end())
        editDeparture(d->id(), [](Departure& x) { x.progress.reset(); });
    const auto entry = std::ranges::find_if(history(), [&](const MoveRecord& r) { return r.id == id; });
    if (entry == history().end()) return false;
    const MoveRecord record = *entry;

    if (const auto* error = std::get_if<MoveError>(&result)) {
        const auto d = std::ranges::find_if(departures_, belongs);
        // Only the background path set the row to moving, so only then is there a status to put
        // back.
        if (d != departures_.end() && d->status == Departure::Status::moving) {
            editDeparture(d->id(), [](Departure& x) { x.status = Departure::Status::departed; });
        }
        log("undo failed " + record.name + ": " + error->sentence());
        if (!quiet) say(error->sentence());
        return false;
    }

    const std::string& path = std::get<Mover::Placed>(result).path;
    const Date now = clock_.now();
    editState([&](LumaroState& s) {
        for (MoveRecord& r : s.history) {
            if (r.id == id) r.undone = true;
        }
    });
    // Read afresh from where the file landed, since its number may have changed. If it can't be
    // read, the undo still counts, but the row keeps its old facts and known_ is not updated.
    const std::optional<FileFacts> facts = FileFacts::read(path, now);
    if (facts) movedByLumaro_[facts->fileID] = now;

    if (const auto d = std::ranges::find_if(departures_, belongs); d != departures_.end()) {
        // Taken before the edit: replacing the facts can change the row's id, and the old one is
        // still needed to find the tag.
        const std::uint64_t oldID = d->id();
        editDeparture(oldID, [&](Departure& x) {
            x.status = Departure::Status::boarding;
            x.recordID.reset();
            x.automatic = false;
            x.archived = false;
            x.failure.reset();
            if (facts) x.facts = *facts;
        });
        if (facts) {
            known_[facts->fileID] = *facts;
            // A copy back from another drive is a new file with a new number.
            if (facts->fileID != oldID) removeTag(oldID);
        }
    } else if (facts) {
        known_[facts->fileID] = *facts;
        std::optional<Proposal> proposal =
            Planner::propose(*facts, state_.routes, context(*facts, std::nullopt));
        // Any row already showing this file number goes first, so the file doesn't appear twice.
        editDepartures([&](std::vector<Departure>& all) {
            std::erase_if(all, [&](const Departure& x) { return x.id() == facts->fileID; });
        });
        addDeparture(Departure(*facts, std::move(proposal), Departure::Status::boarding, std::nullopt,
                               std::nullopt, false));
    }

    if (record.automatic && route(record.routeID)) {
        // The user took back what the route did on its own: it asks again.
        editState([&](LumaroState& s) {
            for (Route& r : s.routes) {
                if (r.id != *record.routeID) continue;
                r.mode = RouteMode::ask;
                r.corrections += 1;
                break;
            }
        });
    }
    log("undo " + record.name + " ⇠ " + path);
    if (!quiet) say("Moved back to " + Paths::lastComponent(Paths::parent(path)));
    save();
    syncScope();
    return true;
}

void AppModel::undoBatch(const Uuid& batch) {
    // Collected as copies up front, because each finishUndo edits the history that would otherwise
    // be walked.
    std::vector<MoveRecord> entries;
    for (const MoveRecord& r : history()) {
        if (r.batchID == batch && !r.undone && !runner_.undoing(r.id)) entries.push_back(r);
    }
    if (entries.empty()) return;
    std::int64_t back = 0;
    std::int64_t failed = 0;
    std::int64_t across = 0;
    // Backwards through the history, so the latest move of the batch is undone first.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (copiesBack(*it)) {
            ++across;
            // This only starts the copy; its result comes later through finishUndo with its own
            // notice, so it counts as neither back nor failed here.
            undo(it->id);
        } else if (finishUndo(it->id, runUndo(*it, {.journal = journal_.get()}), true)) {
            ++back;
        } else {
            ++failed;
        }
    }
    const auto total = static_cast<std::int64_t>(entries.size());
    // A failure decides the wording first: of 5 files with 3 back, 1 failed and 1 still copying,
    // the notice says "Undid 3 of 5 · 1 couldn't be undone".
    if (failed > 0) {
        say("Undid " + std::to_string(back) + " of " + std::to_string(total) + " · " +
            std::to_string(failed) + " couldn't be undone (moved or changed since)");
    } else if (across > 0) {
        say("Moving " + Wording::files(across) + " back from another drive…");
    } else {
        say("Moved " + Wording::files(back) + " back");
    }
}

std::optional<AppModel::LastUndo> AppModel::lastUndo() const {
    const auto left = [this](const MoveRecord& r) { return !r.undone && !runner_.undoing(r.id); };
    const auto last = std::ranges::find_if(history().rbegin(), history().rend(), left);
    if (last == history().rend()) return std::nullopt;
    // The pointer leads into the history itself, so it must be used before the history is next
    // changed.
    LastUndo found{&*last, 1};
    if (last->batchID) {
        // The found record counts itself, so the result is at least 1. In a batch of 4 with one
        // undone it is 3, and undoLast takes back the whole rest.
        found.batchLeft = std::ranges::count_if(
            history(), [&](const MoveRecord& r) { return r.batchID == last->batchID && left(r); });
    }
    return found;
}

void AppModel::undoLast() {
    const std::optional<LastUndo> last = lastUndo();
    if (!last) return;
    if (last->batchLeft > 1) {
        undoBatch(*last->record->batchID);
        return;
    }
    undo(last->record->id);
}

void AppModel::undo(const UndoTarget& target) {
    switch (target.which) {
    case UndoTarget::Case::batch:
        undoBatch(target.id);
        break;
    case UndoTarget::Case::record:
        undo(target.id);
        break;
    }
    // The offer is used up once taken, whether or not the undo succeeded.
    setNoticeUndo(std::nullopt);
}

} // namespace lumaro
