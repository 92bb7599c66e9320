#include "LumaroCore/Planning/Planner.h"
#include "LumaroUI/Model/AppModel.h"

namespace lumaro {

void AppModel::setMode(const Uuid& id, RouteMode mode) {
    const Route* r = route(id);
    // A route that ends in the Trash always asks first.
    if (!r || (mode == RouteMode::automatic && r->target.isTrash())) return;
    editState([&](LumaroState& s) {
        std::ranges::find_if(s.routes, [&](const Route& x) { return x.id == id; })->mode = mode;
    });
    save();
    replan();
}

void AppModel::replan() {
    bool changed = false;
    for (Departure& d : departures_) {
        if (d.status != Departure::Status::boarding) continue;
        d.proposal = Planner::propose(d.facts, state_.routes, context(d.facts, std::nullopt));
        changed = true;
    }
    if (changed) Q_EMIT departuresChanged(Animation::none());
}

} // namespace lumaro
