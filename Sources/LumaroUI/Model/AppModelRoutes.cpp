/*
 * Changes the routes and plans the waiting files again afterwards. A change finds its route by id,
 * edits the state through editState, saves, then calls replan, so boarding files get proposals
 * made from the new routes. Picking a folder is split in two: changeGate opens the dialog and
 * setGate, run from its callback, checks the route afresh before writing. Older files with ideas
 * also come onto the board here, planned the same way.
 */
#include "LumaroCore/Facts/PathLabel.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Planning/Planner.h"
#include "LumaroCore/Rules/Destinations.h"
#include "LumaroUI/Model/AppModel.h"

#include <QPointer>
#include <algorithm>
#include <filesystem>

namespace lumaro {

void AppModel::setMode(const Uuid& id, RouteMode mode) {
    const Route* r = route(id);
    // A route that ends in the Trash always asks first.
    if (!r || (mode == RouteMode::automatic && r->target.isTrash())) return;
    editState([&](LumaroState& s) {
        std::ranges::find_if(s.routes, [&](const Route& x) { return x.id == id; })->mode = mode;
    });
    // Switched in the routes list while its offer waited (behind the open board): that is the answer.
    if (mode != RouteMode::ask) withdrawAutoOffer(id);
    save();
    replan();
}

void AppModel::replan() {
    // The signal goes out once after the loop, however many files were planned, and not at all
    // when nothing is boarding. Files in another status keep the proposal they have.
    bool changed = false;
    for (Departure& d : departures_) {
        if (d.status != Departure::Status::boarding) continue;
        d.proposal = Planner::propose(d.facts, state_.routes, context(d.facts, std::nullopt));
        changed = true;
    }
    if (changed) Q_EMIT departuresChanged(Animation::none());
}

namespace {

constexpr std::string_view kChooseGate = "Choose a new gate for ";
constexpr std::string_view kRouteUpdated = "Route updated · ";
constexpr std::string_view kMonthStep = " › Month";

} // namespace

// The cycle runs ask, automatic, off, ask. A Trash route goes ask, off, ask: setMode refuses
// automatic for it, so offering that step would leave the route stuck on ask.
void AppModel::cycleMode(const Uuid& id) {
    const Route* r = route(id);
    if (!r) return;
    RouteMode next = RouteMode::ask;
    switch (r->mode) {
    case RouteMode::ask:
        next = r->target.isTrash() ? RouteMode::off : RouteMode::automatic;
        break;
    case RouteMode::automatic:
        next = RouteMode::off;
        break;
    case RouteMode::off:
        next = RouteMode::ask;
        break;
    }
    setMode(id, next);
}

// These are the two kinds of target setGate can rebuild around another folder.
bool AppModel::canChangeGate(const Route& route) {
    const Target::Case c = route.target.which();
    return c == Target::Case::folder || c == Target::Case::monthly;
}

void AppModel::changeGate(const Uuid& id) {
    const Route* before = route(id);
    if (!before || !canChangeGate(*before) || !effects_.chooseFolder) return;
    const std::string message = std::string(kChooseGate) + before->matchLabel();
    const std::string start = before->target.path();
    // The answer may come after the model is gone, which the QPointer then shows as null. The id
    // is captured instead of the route pointer, because the routes can change while the dialog is
    // open. No choice means no change.
    effects_.chooseFolder(message, start, "Choose",
                          [model = QPointer<AppModel>(this), id](std::optional<std::string> chosen) {
                              if (model && chosen) model->setGate(id, *chosen);
                          });
}

void AppModel::setGate(const Uuid& id, const std::string& chosen) {
    // The route may have been changed or forgotten while the dialog was open.
    const Route* r = route(id);
    if (!r || !canChangeGate(*r)) return;
    const std::string folder = Paths::canonical(chosen);
    if (auto problem = Destinations::problem(folder, folders_.home, state_.settings.watched)) {
        say(std::move(*problem));
        return;
    }
    // Read before editState touches the route, so the choices below and the closing message rest
    // on the route as it was.
    const bool monthly = r->target.which() == Target::Case::monthly;
    const bool screenshots = r->builtIn && r->matcher.which() == Matcher::Case::screenshot;
    std::string matchLabel = r->matchLabel();
    editState([&](LumaroState& state) {
        for (Route& each : state.routes) {
            if (each.id != id) continue;
            // A monthly route stays monthly and only its base folder changes.
            each.target = monthly ? Target::monthly(folder) : Target::folder(folder);
            each.lastUsedAt = clock_.now();
        }
        // Keeps the setting in step with the built-in screenshot route: update() compares the two
        // to tell whether the route still follows the setting.
        if (screenshots) state.settings.screenshotFolder = folder;
    });
    save();
    replan();
    std::string label = PathLabel::make(folder, folders_.home);
    if (monthly) label += kMonthStep;
    say(std::string(kRouteUpdated) + matchLabel + " → " + label);
}

void AppModel::forget(const Uuid& id) {
    editState([&](LumaroState& state) {
        // A built-in route stays even when its id is given, and an unknown id removes nothing.
        std::erase_if(state.routes, [&](const Route& r) { return r.id == id && !r.builtIn; });
    });
    save();
    replan();
}

void AppModel::reviewOlder() {
    std::vector<Departure> added;
    for (const FileFacts& facts : olderWithIdeas_) {
        // Checked against the board and against the files gathered so far, so a file listed twice
        // gets one row.
        const bool onBoard = departure(facts.fileID) || std::ranges::any_of(added, [&](const Departure& d) {
                                 return d.id() == facts.fileID;
                             });
        std::error_code error;
        // The status is that of the link itself, so a link whose target is gone still counts as
        // present. A file whose status can't be read is skipped.
        if (onBoard || !std::filesystem::exists(std::filesystem::symlink_status(facts.path, error))) continue;
        std::optional<Proposal> proposal =
            Planner::propose(facts, state_.routes, context(facts, std::nullopt));
        added.emplace_back(facts, std::move(proposal), Departure::Status::boarding, std::nullopt,
                           std::nullopt, false);
    }
    if (!added.empty()) {
        editDepartures(
            [&](std::vector<Departure>& all) { std::ranges::move(added, std::back_inserter(all)); });
    }
    // Emptied even when nothing was added: files skipped above are not offered again from this
    // list.
    publish(olderWithIdeas_, std::vector<FileFacts>(), &AppModel::olderWithIdeasChanged, Animation::none());
    setTab(Tab::departures);
}

} // namespace lumaro
