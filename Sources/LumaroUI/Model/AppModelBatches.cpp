#include "LumaroCore/Common/Wording.h"
#include "LumaroUI/Model/AppModel.h"

#include <algorithm>

namespace lumaro {

namespace {

bool movable(const Departure& d) {
    return d.proposal && !d.proposal->isTrash;
}

} // namespace

std::int64_t AppModel::movableCount() const {
    return std::ranges::count_if(departures_, [](const Departure& d) {
        return d.status == Departure::Status::boarding && movable(d);
    });
}

std::int64_t AppModel::selectedMovable() const {
    const std::vector<Departure> selected = selectedDepartures();
    return std::ranges::count_if(selected, movable);
}

void AppModel::startBatch(const std::vector<std::uint64_t>& ids, bool archiving) {
    if (ids.empty()) return;
    MoveRequest request;
    request.archiving = archiving;
    if (ids.size() == 1) {
        // Its own batch id, never reported: a skipped name clash says so itself, as a single move does.
        request.batch = Uuid::random();
        move(ids.front(), request);
        return;
    }
    const Uuid batch = Uuid::random();
    request.batch = batch;
    runner_.batches().open(batch, ids);
    for (const std::uint64_t id : ids) {
        move(id, request);
        // Anything but a running copy has its outcome by now; a copy tells its own when it ends.
        const Departure* d = departure(id);
        if (!d || d->status != Departure::Status::moving) runner_.batches().ended(batch, id);
    }
    reportBatch(batch);
}

void AppModel::moveAll() {
    std::vector<std::uint64_t> ids;
    for (const Departure& d : boarding()) {
        if (movable(d)) ids.push_back(d.id());
    }
    startBatch(ids, false);
}

void AppModel::boardSelected() {
    std::vector<std::uint64_t> ids;
    for (const Departure& d : selectedDepartures()) {
        if (movable(d)) ids.push_back(d.id());
    }
    startBatch(ids, false);
    std::set<std::uint64_t> kept;
    for (const std::uint64_t id : selection_) {
        const Departure* d = departure(id);
        if (d && d->status == Departure::Status::boarding) kept.insert(id);
    }
    setSelection(std::move(kept));
}

void AppModel::archiveSelected() {
    std::vector<std::uint64_t> ids;
    for (const Departure& d : selectedDepartures())
        ids.push_back(d.id());
    startBatch(ids, true);
    setSelection({});
}

void AppModel::keepSelected() {
    for (const Departure& d : selectedDepartures())
        hold(d.id());
    setSelection({});
}

void AppModel::archive(std::uint64_t id) {
    MoveRequest request;
    request.archiving = true;
    move(id, request);
}

void AppModel::reportBatch(const std::optional<Uuid>& batch) {
    const std::optional<std::vector<std::uint64_t>> listed = runner_.batches().close(batch);
    if (!listed) return;

    std::int64_t moved = 0;
    bool archived = false;
    for (const MoveRecord& r : history()) {
        if (r.batchID != batch || r.undone) continue;
        ++moved;
        archived = archived || r.archived;
    }
    std::int64_t failed = 0;
    std::int64_t asking = 0;
    std::int64_t skipped = 0;
    for (const std::uint64_t id : *listed) {
        const Departure* d = departure(id);
        if (!d) continue;
        if (d->clash) {
            ++asking;
        } else if (d->failure) {
            ++failed;
        } else if (d->status == Departure::Status::held) {
            ++skipped;
        }
    }
    std::string text = (archived ? "Archived " : "Moved ") + Wording::files(moved);
    if (skipped > 0) text += " · " + std::to_string(skipped) + " skipped, same name already there";
    if (asking > 0) text += " · " + std::to_string(asking) + " already there, keep both?";
    if (failed > 0) text += " · " + std::to_string(failed) + " couldn't move";
    say(std::move(text), moved > 0 ? std::optional(UndoTarget::batch(*batch)) : std::nullopt);
}

} // namespace lumaro
