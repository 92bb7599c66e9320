#include "LumaroCore/Planning/Planner.h"
#include "LumaroUI/Model/AppModel.h"

namespace lumaro {

void AppModel::setMode(const Uuid& id, RouteMode mode) {
    const Route* r = route(id);
    if (!r) return;
    if (mode == RouteMode::automatic && !r->canBeAutomatic()) return;
    editState([&](LumaroState& state) {
        for (Route& each : state.routes) {
            if (each.id == id) {
                each.mode = mode;
                break;
            }
        }
    });
    save();
    replan();
}

void AppModel::replan() {
    // Planned first and written in one change, so the views redraw once; files being copied, moved
    // or held keep the proposal they went with.
    const std::size_t count = departures_.size();
    std::vector<std::optional<Proposal>> proposals(count);
    bool any = false;
    for (std::size_t i = 0; i < count; ++i) {
        const Departure& d = departures_[i];
        if (d.status != Departure::Status::boarding) continue;
        proposals[i] = Planner::propose(d.facts, state_.routes, context(d.facts, std::nullopt));
        any = true;
    }
    if (!any) return;
    editDepartures([&](std::vector<Departure>& all) {
        for (std::size_t i = 0; i < count && i < all.size(); ++i) {
            if (all[i].status == Departure::Status::boarding) all[i].proposal = std::move(proposals[i]);
        }
    });
}

} // namespace lumaro
