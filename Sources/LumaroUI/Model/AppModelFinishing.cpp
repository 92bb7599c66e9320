/*
 * Settles a move once the mover has answered, turning the outcome into board state, a history
 * record, route learning and log lines. finishMove serves a file still on the board,
 * finishUnshownMove one whose entry has gone. Both build the record with historyEntry, let
 * Mover::recordPlacement add where the file landed, and pass it to appendToHistory. move() marks
 * the file in movedByLumaro_ before touching it, so the error paths here remove that mark and the
 * success paths renew it. The label functions at the end turn a route's target into display text.
 */
#include "LumaroCore/Common/Text.h"
#include "LumaroCore/Facts/PathLabel.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Planning/Learner.h"
#include "LumaroUI/Model/AppModel.h"
#include "Platform/System/FileStat.h"

#include <array>

namespace lumaro {

namespace {

// Indexed by the numeric value of MoveError::Case, so the order must follow that enum; a case
// inserted in only one of them shifts the logged names.
constexpr std::array<std::string_view, 13> kErrorCases{
    "sourceMissing",      "nothingToUndo",     "replaced",     "changed",           "locked",
    "destinationMissing", "driveNotConnected", "notPermitted", "unsafeDestination", "noTrash",
    "cancelled",          "nameTaken",         "failed",
};

// The error as a value, for the log: its case and what it carries.
std::string described(const MoveError& error) {
    const auto index = static_cast<std::size_t>(error.which());
    std::string text =
        std::string(index < kErrorCases.size() ? kErrorCases[index] : "unknown") + "(" + error.path();
    // Zero means no system error number came with the error, so it is left off: nameTaken(/a/b)
    // but failed(/a/b, 5).
    if (error.errorNumber() != 0) text += ", " + std::to_string(error.errorNumber());
    return text + ")";
}

} // namespace

// Called in the same turn for a rename or a move to the Trash, and from the runner's completion
// for a copy, so the departure may be boarding or moving. Progress is cleared first, whatever the
// outcome.
void AppModel::finishMove(std::uint64_t id, MoveResult result, const MovePlan& plan) {
    editDeparture(id, [](Departure& d) { d.progress.reset(); });
    const Departure* found = departure(id);
    if (!found ||
        (found->status != Departure::Status::boarding && found->status != Departure::Status::moving))
        return;
    const std::string sourceName = Paths::lastComponent(plan.source);

    if (const auto* error = std::get_if<MoveError>(&result)) {
        // Back to boarding, because move() refuses a departure in any other status and the user
        // must be able to try again.
        editDeparture(id, [](Departure& d) { d.status = Departure::Status::boarding; });
        movedByLumaro_.erase(id);
        // A cancel is not a failure: the departure gets no failure text, so failedCount does not
        // count it, and the file leaves its batch.
        if (error->which() == MoveError::Case::cancelled) {
            log("move cancelled " + sourceName);
            say(error->sentence());
            runner_.batches().withdraw(plan.batch, id);
            return;
        }
        log("move failed " + sourceName + ": " + described(*error));
        if (error->which() == MoveError::Case::nameTaken) {
            clashed(id, error->path(), plan);
            return;
        }
        if (error->which() == MoveError::Case::destinationMissing && plan.proposal) {
            // An automatic route whose folder has gone stops moving files on its own.
            const Route* r = route(plan.proposal->routeID);
            if (r && r->mode == RouteMode::automatic) {
                // Copied because r points into state_.routes, the list the edit below works on.
                const Uuid routeID = r->id;
                editState([&](LumaroState& s) {
                    for (Route& x : s.routes) {
                        if (x.id == routeID) {
                            x.mode = RouteMode::ask;
                            break;
                        }
                    }
                });
                save();
            }
        }
        // Reached by every error except a cancel or a taken name, including a missing destination
        // whose route was just switched to asking.
        fail(id, error->sentence());
        return;
    }

    const Mover::Placed& placed = std::get<Mover::Placed>(result);
    const std::string& finalPath = placed.path;
    // A copy, since found points into the departures list and the edits below may change it.
    const Departure departure = *found;
    const Date now = clock_.now();

    // The entry written down before the move began, now with where the file is.
    MoveRecord record = historyEntry(plan, departure, now);
    Mover::recordPlacement(record, placed);
    log("move " + sourceName + " → " + finalPath + " automatic=" + (departure.automatic ? "true" : "false"));

    std::optional<std::string> learnedNotice;
    appendToHistory(record);

    // Archiving says nothing about where such files belong, so it neither confirms, corrects nor
    // creates a route.
    if (!plan.archiving) {
        const std::optional<Uuid> proposing = plan.proposal ? plan.proposal->routeID : std::nullopt;
        if (plan.toTrash) {
            confirm(proposing);
        } else if (!plan.redirect && route(proposing)) {
            // The proposal was taken as it stood and its route still exists, so the route gains a
            // use.
            confirm(proposing);
        } else {
            // Covers a folder the user chose, and also a proposal that has no route or whose route
            // has been removed since.
            Learner::Outcome outcome = Learner::Outcome::ignored();
            editState([&](LumaroState& s) {
                outcome = Learner::learn(departure.facts, Paths::parent(finalPath), s.routes, now,
                                         s.settings.watched, folders_.home);
                // A route the user overrode is corrected and stops moving on its own.
                if (proposing && outcome.routeID() != proposing) {
                    // If route A proposed and the learner answers with route B, A gains a
                    // correction and drops from automatic to asking. If the learner answers with
                    // A, it is left alone.
                    for (Route& r : s.routes) {
                        if (r.id != *proposing) continue;
                        r.corrections += 1;
                        if (r.mode == RouteMode::automatic) r.mode = RouteMode::ask;
                        break;
                    }
                }
            });
            const auto learnedID = outcome.routeID();
            switch (outcome.which()) {
            case Learner::Outcome::Case::created:
            case Learner::Outcome::Case::corrected:
                // Looked up only after the edit, which may have added the route or changed its
                // target.
                if (const Route* r = route(learnedID)) {
                    learnedNotice = "Learned · " + r->matchLabel() + " → " + targetLabel(r->target);
                }
                break;
            case Learner::Outcome::Case::confirmed:
                // Relies on a confirmed outcome carrying a route id.
                offerAutoIfReady(*learnedID);
                break;
            case Learner::Outcome::Case::ignored:
                break;
            }
        }
    }
    if (learnedNotice) say(*learnedNotice);

    editDeparture(id, [&](Departure& d) {
        d.status = Departure::Status::departed;
        d.archived = plan.archiving;
        d.recordID = record.id;
        d.facts.path = finalPath;
        d.failure.reset();
    });
    if (selection_.contains(id)) {
        std::set<std::uint64_t> selection = selection_;
        selection.erase(id);
        setSelection(std::move(selection));
    }
    known_.erase(id);
    // Renewed with the finishing time, since a copy to another drive can end long after move() set
    // the first mark.
    movedByLumaro_[id] = now;
    movedByLumaro_[placed.identity.fileID] = now; // a copy to another drive is a new file
    // Checked first so that the list is copied and published only when the file is in it.
    if (std::ranges::any_of(olderWithIdeas_, [id](const FileFacts& f) { return f.fileID == id; })) {
        std::vector<FileFacts> older = olderWithIdeas_;
        std::erase_if(older, [id](const FileFacts& f) { return f.fileID == id; });
        publish(olderWithIdeas_, std::move(older), &AppModel::olderWithIdeasChanged, Animation::none());
    }
    if (plan.announce) appendTag(id);
    dropUnseenAutomaticMoves();
    save();
    syncScope();
}

// The board entry is gone, so the copy of the departure taken when the move began supplies the id,
// facts and text. A failure is only logged, as there is no entry left to show it on.
void AppModel::finishUnshownMove(MoveResult result, const MovePlan& plan, const Departure& started) {
    const std::string sourceName = Paths::lastComponent(plan.source);
    const std::uint64_t id = started.id();
    if (const auto* error = std::get_if<MoveError>(&result)) {
        movedByLumaro_.erase(id);
        log("move failed " + sourceName + ": " + described(*error));
        return;
    }
    // Recorded with its Undo; nothing is learned from it, as the routes it went by may be gone.
    const Mover::Placed& placed = std::get<Mover::Placed>(result);
    const Date now = clock_.now();
    MoveRecord record = historyEntry(plan, started, now);
    Mover::recordPlacement(record, placed);
    log("move " + sourceName + " → " + placed.path + " (no longer on the board)");
    appendToHistory(record);
    known_.erase(id);
    movedByLumaro_[id] = now;
    movedByLumaro_[placed.identity.fileID] = now;
    save();
    syncScope();
}

// Does not save; both callers do that after their remaining changes.
void AppModel::appendToHistory(const MoveRecord& record) {
    // Listed until a saved state holds it (a move to the Trash or without a journal entry is listed
    // here; one the mover wrote down already is not written again).
    journal_->finished(record);
    editState([&](LumaroState& s) {
        // The oldest go first, so that a full history never doubles its capacity for one more.
        if (s.history.size() >= LumaroState::historyLimit) {
            // Keeps the newest limit - 1 entries to leave room for the new one. Were the limit 100
            // and the history 105 long, the first 6 would go and the push would bring it back to
            // 100.
            s.history.erase(s.history.begin(), s.history.end() - static_cast<std::ptrdiff_t>(
                                                                     LumaroState::historyLimit - 1));
        }
        s.history.push_back(record);
    });
}

// Called before the move for the journal's entry and again when it ends. Both carry plan.recordID,
// so they are the same record to the journal.
MoveRecord AppModel::historyEntry(const MovePlan& plan, const Departure& departure, Date at) const {
    MoveRecord record;
    record.id = plan.recordID;
    record.from = plan.source;
    record.toTrash = plan.toTrash;
    record.at = at;
    // The order matters: an archiving plan also has a redirect, and a redirected plan may still
    // carry the proposal that was passed over.
    if (plan.toTrash) {
        record.gate = "Trash";
        record.pathLabel = "Trash";
    } else if (plan.archiving) {
        record.gate = "Archive";
        record.pathLabel = PathLabel::make(*plan.redirect, folders_.home);
    } else if (plan.redirect) {
        record.gate = Paths::lastComponent(*plan.redirect);
        record.pathLabel = PathLabel::make(*plan.redirect, folders_.home);
    } else if (plan.proposal) {
        record.gate = plan.proposal->gate;
        record.pathLabel = plan.proposal->pathLabel;
    }
    // The route that made the proposal, even when the user chose another folder; a route learned
    // from this move is not named here.
    record.routeID = plan.proposal ? plan.proposal->routeID : std::nullopt;
    record.automatic = departure.automatic;
    record.kind = departure.facts.kind;
    record.text = departure.text;
    if (plan.archiving) record.archived = true;
    record.batchID = plan.batch;
    return record;
}

std::string AppModel::targetLabel(const Target& target) const {
    switch (target.which()) {
    case Target::Case::folder:
        return PathLabel::make(target.path(), folders_.home);
    case Target::Case::monthly:
        return PathLabel::make(target.path(), folders_.home) + " › Month";
    case Target::Case::sequence: {
        const Target::Sequence& s = target.series();
        // N stands for the running number. A prefix "Week " with the sub-folder "in/raw" gives the
        // parent's label followed by " › Week N › in › raw".
        std::string label = PathLabel::make(s.parent, folders_.home) + " › " + s.prefix + "N" + s.suffix;
        if (s.sub) {
            std::string sub;
            for (const char c : *s.sub)
                sub += c == '/' ? std::string(" › ") : std::string(1, c);
            label += " › " + sub;
        }
        return label;
    }
    case Target::Case::trash:
        return "Trash";
    }
    return {};
}

// Shorter than targetLabel: the last folder name alone, with no mark for a monthly target, and N+1
// for the next folder of a sequence.
std::string AppModel::gateLabel(const Target& target) {
    switch (target.which()) {
    case Target::Case::folder:
    case Target::Case::monthly:
        return Paths::lastComponent(target.path());
    case Target::Case::sequence: {
        const Target::Sequence& s = target.series();
        // Spaces and tabs only: a line break in a folder's name stays in sight.
        return std::string(Text::trimmed(s.prefix + "N+1" + s.suffix));
    }
    case Target::Case::trash:
        return "Trash";
    }
    return {};
}

} // namespace lumaro
