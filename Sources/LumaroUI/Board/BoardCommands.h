#pragma once

#include "LumaroUI/Model/AppModel.h"

#include <cstdint>
#include <functional>

namespace lumaro {

// The board's commands that act on several files at once or on the history. Those the model offers
// directly are wired by the shell; the defaults here use the model's single-file operations.
struct BoardCommands {
    std::function<void()> selectAllWaiting;
    std::function<void()> undoLast;
    std::function<void(const UndoTarget&)> undo;
    std::function<void()> moveAll;
    std::function<void()> keepSelected;
    std::function<void()> archiveSelected;
    std::function<void()> boardSelected;

    [[nodiscard]] static BoardCommands basic(AppModel& model);
};

// Waiting files a Move command takes: those with a suggestion that is not the Trash.
[[nodiscard]] bool isMovable(const Departure& departure);
[[nodiscard]] std::int64_t movableCount(const AppModel& model);
// The selected files still waiting, and how many of them are movable.
[[nodiscard]] std::vector<Departure> selectedDepartures(const AppModel& model);
[[nodiscard]] std::int64_t selectedCount(const AppModel& model);
[[nodiscard]] std::int64_t selectedMovable(const AppModel& model);

} // namespace lumaro
