/*
 * Answers which waiting files are selected or movable and builds the default commands that act on
 * them. The answers are worked out afresh from the model's departures, so nothing here can go
 * stale. A command first collects ids, then calls the model's one-file operations, and those that
 * act on the selection clear it at the end. The closures hold the model by reference, so it has to
 * outlive them.
 */
#include "LumaroUI/Board/BoardCommands.h"

#include <algorithm>

namespace lumaro {

// The proposal may be missing, so it is tested before it is read.
bool isMovable(const Departure& departure) {
    return departure.status == Departure::Status::boarding && departure.proposal &&
           !departure.proposal->isTrash;
}

std::int64_t movableCount(const AppModel& model) {
    return std::int64_t(std::ranges::count_if(model.departures(), isMovable));
}

namespace {

// The status is tested as well, because a selected id may belong to a file that no longer waits.
bool isSelectedWaiting(const AppModel& model, const Departure& departure) {
    return departure.status == Departure::Status::boarding && model.selection().contains(departure.id());
}

} // namespace

// The copies come in the order of the model's departures, not in the order of selection.
std::vector<Departure> selectedDepartures(const AppModel& model) {
    std::vector<Departure> out;
    if (model.selection().empty()) return out;
    for (const Departure& departure : model.departures()) {
        if (isSelectedWaiting(model, departure)) out.push_back(departure);
    }
    return out;
}

std::int64_t selectedCount(const AppModel& model) {
    if (model.selection().empty()) return 0;
    return std::int64_t(std::ranges::count_if(
        model.departures(), [&](const Departure& departure) { return isSelectedWaiting(model, departure); }));
}

std::int64_t selectedMovable(const AppModel& model) {
    if (model.selection().empty()) return 0;
    return std::int64_t(std::ranges::count_if(model.departures(), [&](const Departure& departure) {
        return isSelectedWaiting(model, departure) && isMovable(departure);
    }));
}

BoardCommands BoardCommands::basic(AppModel& model) {
    // undo and undoLast stay empty here; calling an empty std::function throws, so they have to be
    // set or tested first.
    BoardCommands commands;
    commands.selectAllWaiting = [&model] {
        std::set<std::uint64_t> ids;
        for (const Departure& departure : model.departures()) {
            if (departure.status == Departure::Status::boarding) ids.insert(departure.id());
        }
        model.setSelection(std::move(ids));
    };
    auto moveEach = [&model](const std::vector<Departure>& departures, const MoveRequest& request,
                             bool movableOnly) {
        // Ids first: a move changes the list it came from.
        std::vector<std::uint64_t> ids;
        for (const Departure& departure : departures) {
            if (!movableOnly || isMovable(departure)) {
                ids.push_back(departure.id());
            }
        }
        for (const std::uint64_t id : ids) {
            model.move(id, request);
        }
    };
    commands.moveAll = [&model, moveEach] {
        // The request is built once, so the moves of one command share one batch id.
        moveEach(model.boarding(), MoveRequest{.batch = Uuid::random()}, true);
    };
    commands.boardSelected = [&model, moveEach] {
        moveEach(selectedDepartures(model), MoveRequest{.batch = Uuid::random()}, true);
        // Cleared last, since selectedDepartures reads it; selected files that were not movable
        // are deselected too.
        model.setSelection({});
    };
    commands.archiveSelected = [&model, moveEach] {
        moveEach(selectedDepartures(model), MoveRequest{.archiving = true, .batch = Uuid::random()}, false);
        model.setSelection({});
    };
    commands.keepSelected = [&model] {
        std::vector<std::uint64_t> ids(model.selection().begin(), model.selection().end());
        for (const std::uint64_t id : ids) {
            // Looked up again at its turn: by then the id may name no departure, or one that has
            // stopped waiting.
            if (const Departure* departure = model.departure(id);
                departure && departure->status == Departure::Status::boarding) {
                model.hold(id);
            }
        }
        model.setSelection({});
    };
    return commands;
}

} // namespace lumaro
