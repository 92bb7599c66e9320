#include "LumaroUI/Board/BoardCommands.h"

#include <algorithm>

namespace lumaro {

bool isMovable(const Departure& departure) {
    return departure.status == Departure::Status::boarding && departure.proposal &&
           !departure.proposal->isTrash;
}

std::int64_t movableCount(const AppModel& model) {
    const auto waiting = model.boarding();
    return std::int64_t(std::count_if(waiting.begin(), waiting.end(), isMovable));
}

std::vector<Departure> selectedDepartures(const AppModel& model) {
    std::vector<Departure> out;
    for (const Departure& departure : model.boarding()) {
        if (model.selection().contains(departure.id())) {
            out.push_back(departure);
        }
    }
    return out;
}

std::int64_t selectedMovable(const AppModel& model) {
    const auto selected = selectedDepartures(model);
    return std::int64_t(std::count_if(selected.begin(), selected.end(), isMovable));
}

BoardCommands BoardCommands::basic(AppModel& model) {
    BoardCommands commands;
    commands.selectAllWaiting = [&model] {
        std::set<std::uint64_t> ids;
        for (const Departure& departure : model.boarding()) {
            ids.insert(departure.id());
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
        moveEach(model.boarding(), MoveRequest{.batch = Uuid::random()}, true);
    };
    commands.boardSelected = [&model, moveEach] {
        moveEach(selectedDepartures(model), MoveRequest{.batch = Uuid::random()}, true);
        model.setSelection({});
    };
    commands.archiveSelected = [&model, moveEach] {
        moveEach(selectedDepartures(model), MoveRequest{.archiving = true, .batch = Uuid::random()}, false);
        model.setSelection({});
    };
    commands.keepSelected = [&model] {
        std::vector<std::uint64_t> ids(model.selection().begin(), model.selection().end());
        for (const std::uint64_t id : ids) {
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
