/*
 * Turns a tag's state into calls on the model, and does nothing when that state leaves nothing to
 * ask for.
 */
#include "LumaroUI/Tags/TagActions.h"

namespace lumaro::TagActions {

void move(AppModel& model, std::uint64_t id, bool archiving) {
    MoveRequest request;
    request.archiving = archiving;
    model.move(id, request);
}

void primary(AppModel& model, const Departure& departure) {
    if (departure.status != Departure::Status::boarding) return;
    // A clash goes first, so it is settled by keeping both even if the file is also unsorted.
    if (departure.clash) {
        model.keepBoth(departure.id());
    } else if (departure.isUnsorted()) {
        model.choose(departure.id());
    } else {
        move(model, departure.id(), false);
    }
}

void undo(AppModel& model, const Departure& departure) {
    if (!departure.recordID) return;
    model.undo(*departure.recordID);
    model.dismissTag(departure.id());
}

} // namespace lumaro::TagActions
