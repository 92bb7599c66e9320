#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Moving/Mover.h"
#include "LumaroCore/Moving/MoverBatch.h"
#include "LumaroCore/Planning/Planner.h"
#include "LumaroCore/Rules/Destinations.h"
#include "LumaroUI/Model/AppModel.h"
#include "Platform/System/FileStat.h"

#include <cerrno>

namespace lumaro {

namespace {

// What the mover is asked, in one value that can travel to a worker thread.
using MoverCall = Mover::Request;

// The one place the model calls the mover for a move into a folder; never throws.
MoveOutcome runMover(const MoverCall& call, const Mover::Context& context, Mover::Batch* batch = nullptr) {
    try {
        return batch ? Mover::move(call, context, *batch) : Mover::move(call, context);
    } catch (const MoveError& error) {
        return error;
    } catch (...) {
        return MoveError::failed(call.source, EIO);
    }
}

MoveOutcome runTrash(const std::string& source) {
    try {
        return Mover::trash(source);
    } catch (const MoveError& error) {
        return error;
    } catch (...) {
        return MoveError::failed(source, EIO);
    }
}

} // namespace

void AppModel::move(std::uint64_t id, const MoveRequest& request) {
    const Departure* found = departure(id);
    if (!found || found->status != Departure::Status::boarding) return;
    const Departure d = *found; // a copy: what follows may change the list
    const std::string name = d.facts.name();

    const auto stat = sys::statPath(d.facts.path, false);
    if (!stat || stat->fileID != id) {
        editDepartures([&](std::vector<Departure>& all) {
            std::erase_if(all, [&](const Departure& x) { return x.id() == id; });
        });
        removeTag(id);
        known_.erase(id);
        if (!stat) {
            say(name + " is no longer in " + Paths::lastComponent(Paths::parent(d.facts.path)));
            return;
        }
        say("“" + name + "” was replaced since it arrived. Lumaro will look at the new one.");
        settle(d.facts.path, false);
        return;
    }

    std::optional<std::string> redirect;
    if (request.archiving) {
        redirect = Paths::canonical(archiveDirectory());
    } else if (request.folder) {
        const std::string chosen = Paths::canonical(*request.folder);
        if (chosen == Paths::canonical(Paths::parent(d.facts.path))) {
            hold(id);
            return;
        }
        redirect = chosen;
    }
    if (!redirect && !d.proposal) {
        choose(id);
        return;
    }

    bool toTrash = false;
    if (!redirect && d.proposal->isTrash) {
        // Nothing goes to the Trash on an old answer: the app or the file it duplicated may be gone.
        auto fresh = Planner::propose(d.facts, state_.routes, context(d.facts, std::nullopt));
        if (!fresh || !fresh->isTrash) {
            editDeparture(id, [&](Departure& x) { x.proposal = fresh; });
            fail(id,
                 "“" + name + "” no longer looks like something to throw away. Check the new suggestion.");
            return;
        }
        toTrash = true;
    }
    const std::string destination = redirect ? *redirect : d.proposal->directory;
    if (!toTrash) {
        if (auto problem = Destinations::problem(destination, folders_.home, state_.settings.watched)) {
            fail(id, *problem);
            return;
        }
    }

    MovePlan plan;
    plan.source = d.facts.path;
    plan.toTrash = toTrash;
    plan.archiving = request.archiving;
    plan.redirect = redirect;
    plan.proposal = d.proposal;
    plan.announce = request.announce;
    plan.batch = request.batch;
    plan.clashes = request.keepBoth ? ClashPolicy(ClashPolicy::keepBoth) : state_.settings.clashes;
    MoverCall call{plan.source, destination, redirect ? std::nullopt : d.proposal->newName, baseFolder(plan),
                   plan.clashes == ClashPolicy::keepBoth};

    editDeparture(id, [](Departure& x) {
        x.failure.reset();
        x.clash.reset();
    });
    // Before the file is touched: the watcher's reports of this move are our own echo.
    movedByLumaro_[id] = clock_.now();

    if (toTrash) {
        finishMove(id, runTrash(plan.source), plan);
        return;
    }
    if (!Mover::crossesVolumes(plan.source, destination)) {
        finishMove(id,
                   runMover(call, {.journal = journal_.get(), .record = historyEntry(plan, d, clock_.now())},
                            &foldersThisTurn()),
                   plan);
        // The crash journal lists each finished move until a saved state holds it, and writes them all
        // with every move: a Move All of thousands in one turn saves as it goes.
        if (++renamesThisTurn_ % InflightJournal::finishedPerSave == 0) saveAndWait();
        return;
    }
    editDeparture(id, [](Departure& x) {
        x.status = Departure::Status::moving;
        x.progress = 0.0;
    });
    log("move " + name + " ⇢ " + destination + " (another volume, in the background)");
    runner_.start(
        MoveRunner::Kind::move, plan.recordID, id,
        [call = std::move(call), entry = historyEntry(plan, d, clock_.now())](Mover::Context context) {
            context.record = entry;
            return runMover(call, context);
        },
        [this, id, plan, d](const MoveRunner::Run& run, MoveResult result) {
            if (run.file && departure(*run.file)) {
                finishMove(id, std::move(result), plan);
            } else {
                finishUnshownMove(std::move(result), plan, d);
            }
            runner_.batches().ended(plan.batch, id);
            reportBatch(plan.batch);
        });
}

std::optional<std::string> AppModel::baseFolder(const MovePlan& plan) const {
    if (plan.archiving || plan.toTrash) return std::nullopt;
    if (plan.redirect) return plan.redirect;
    const Route* r = plan.proposal ? route(plan.proposal->routeID) : nullptr;
    if (!r) return std::nullopt;
    switch (r->target.which()) {
    case Target::Case::folder:
        return r->target.path();
    case Target::Case::sequence:
        return r->target.series().parent;
    case Target::Case::monthly:
        // The screenshot folder and its months are created freely.
        if (r->builtIn && r->matcher.which() == Matcher::Case::screenshot) return std::nullopt;
        return r->target.path();
    case Target::Case::trash:
        return std::nullopt;
    }
    return std::nullopt;
}

// ---- Copies to another drive

void AppModel::showProgress(std::uint64_t id, double fraction) {
    const Departure* d = departure(id);
    if (!d) return;
    // Published once per whole percent, however often the copy reports.
    if (static_cast<int>(fraction * 100) == static_cast<int>(d->progress.value_or(0) * 100)) return;
    editDeparture(id, [&](Departure& x) { x.progress = fraction; });
}

void AppModel::cancelMove(std::uint64_t id) {
    if (!runner_.shownAs(id)) return;
    const Departure* d = departure(id);
    log("cancel move " + (d ? d->facts.name() : std::string("?")));
    runner_.cancel(id);
}

} // namespace lumaro
