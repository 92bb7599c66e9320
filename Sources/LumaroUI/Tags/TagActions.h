#pragma once

#include "LumaroUI/Model/AppModel.h"

#include <cstdint>

// What the tag's buttons, its menu, its shortcut and its accessibility actions ask of the model. Each
// is one model operation; the outcome comes back through the model's published state.
namespace lumaro::TagActions {

// A single move of its own to the proposal (or into the archive), bringing no new tag.
void move(AppModel& model, std::uint64_t id, bool archiving);

// The primary button: keep both after a name clash, choose a folder for an unsorted file, else move to
// the proposal (a failed move is tried again). Nothing unless the file waits.
void primary(AppModel& model, const Departure& departure);

// Takes a moved file's move back; the tag leaves at once. Nothing without a history record.
void undo(AppModel& model, const Departure& departure);

} // namespace lumaro::TagActions
