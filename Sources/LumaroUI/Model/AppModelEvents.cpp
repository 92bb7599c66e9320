#include "LumaroCore/Facts/PartialDownloads.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Moving/Mover.h"
#include "LumaroCore/Planning/Learner.h"
#include "LumaroCore/Rules/IgnoreList.h"
#include "LumaroUI/Model/AppModel.h"
#include "Platform/System/Sys.h"

#include <chrono>
#include <filesystem>
#include <unordered_set>

namespace lumaro {

namespace {

// Events handled in one turn of the main loop. Ten thousand files landing at once would otherwise
// hold the main thread for well over a tenth of a second; a few hundred take a few milliseconds.
// A turn also ends early once it has taken this long, for slow disks and network folders.
constexpr std::size_t kEventsPerTurn = 250;
constexpr auto kTurnBudget = std::chrono::milliseconds(10);

std::string outcomeText(const Learner::Outcome& outcome) {
    const auto withRoute = [&](std::string name) {
        return name + " (" + (outcome.routeID() ? outcome.routeID()->string() : std::string()) + ")";
    };
    switch (outcome.which()) {
    case Learner::Outcome::Case::created:
        return withRoute("created");
    case Learner::Outcome::Case::confirmed:
        return withRoute("confirmed");
    case Learner::Outcome::Case::corrected:
        return withRoute("corrected");
    case Learner::Outcome::Case::ignored:
        break;
    }
    return "ignored";
}

std::optional<std::uint64_t> identityOf(const std::string& path) {
    const auto identity = Mover::identity(path);
    if (!identity) return std::nullopt;
    return identity->fileID;
}

} // namespace

void AppModel::handle(std::vector<FileEvent> events) {
    queuedBatches_.push_back(std::move(events));
    // Batches keep their order: a new one waits while an earlier one is still being worked through.
    if (draining_ || eventDrain_.holds()) return;
    drainEvents();
}

void AppModel::drainEvents() {
    draining_ = true;
    const auto deadline = std::chrono::steady_clock::now() + kTurnBudget;
    std::size_t budget = kEventsPerTurn;
    while (budget > 0) {
        if (!activeBatch_) {
            if (queuedBatches_.empty()) break;
            const std::vector<FileEvent> raw = std::move(queuedBatches_.front());
            queuedBatches_.pop_front();
            activeBatch_ = beginBatch(raw);
        }
        EventBatch& batch = *activeBatch_;
        while (budget > 0 && batch.next < batch.events.size()) {
            const FileEvent event = batch.events[batch.next++];
            handleEvent(batch, event);
            --budget;
            if (std::chrono::steady_clock::now() >= deadline) budget = 0;
        }
        if (batch.next < batch.events.size()) break;
        handleGone(batch);
        syncScope();
        const bool historyDone = batch.historyDone;
        activeBatch_.reset();
        if (historyDone) replayFinished();
    }
    draining_ = false;
    if ((activeBatch_ || !queuedBatches_.empty()) && !eventDrain_.holds()) {
        eventDrain_ = ScheduledTask(scheduler_, scheduler_.after(Duration::zero(), [this] {
            eventDrain_.release();
            drainEvents();
        }));
    }
}

AppModel::EventBatch AppModel::beginBatch(const std::vector<FileEvent>& events) {
    EventBatch batch;
    for (const std::string& folder : state_.settings.watched)
        batch.watched.insert(Paths::canonical(folder));
    pruneMovedByLumaro();
    if (std::ranges::any_of(events, [](const FileEvent& e) { return e.rescan; })) {
        if (replaying_) {
            replayLost("dropped events");
        } else {
            rescan();
        }
    }
    if (replaying_ && catchUp_) batch.replayed.insert(catchUp_->replayed.begin(), catchUp_->replayed.end());
    std::unordered_set<std::string> seen;
    for (const FileEvent& event : events) {
        batch.historyDone = batch.historyDone || event.historyDone;
        if (event.rescan || event.historyDone) continue;
        if (seen.insert(event.path).second) batch.events.push_back(event);
        // A close after the writes ends them; another file renamed onto the path owes nothing to them.
        if (event.closed || event.renamed) {
            batch.writing[event.path] = false;
        } else if (event.written) {
            batch.writing[event.path] = true;
        }
    }
    return batch;
}

void AppModel::handleEvent(EventBatch& batch, const FileEvent& event) {
    const std::string& path = event.path;
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        batch.gone.push_back(path);
        return;
    }
    const std::string folder = canonicalFolder(Paths::parent(path));
    if (batch.watched.contains(folder)) {
        if (PartialDownloads::isPartial(Paths::lastComponent(path))) return;
        const auto id = identityOf(path);
        if (!id || movedByLumaro_.contains(*id)) return;
        if (const auto known = known_.find(*id); known != known_.end()) {
            if (known->second.path == path) return;
            known->second.path = path;
            refreshPath(*id, path);
            return;
        }
        if (!replaying_) {
            settle(path, false);
        } else if (missedDuringReplay(batch, event, folder)) {
            settle(path, true);
        }
        if (const auto writing = batch.writing.find(path); writing != batch.writing.end()) {
            if (const auto file = settling_.find(path); file != settling_.end())
                file->second.writing = writing->second;
        }
        return;
    }

    // Outside the watched folders only a known file's name lets an event through: a file moved away.
    if (!event.renamed || known_.empty()) return;
    const auto id = identityOf(path);
    if (!id) return;
    const auto known = known_.find(*id);
    if (known == known_.end()) return;
    if (movedByLumaro_.contains(*id)) {
        known_.erase(known);
        return;
    }
    const FileFacts facts = known->second;
    learnManualMove(facts, folder);
    known_.erase(*id);
    const std::uint64_t fileID = *id;
    if (std::ranges::any_of(departures_, [&](const Departure& d) {
            return d.id() == fileID && d.status == Departure::Status::boarding;
        })) {
        editDepartures([&](std::vector<Departure>& all) {
            std::erase_if(all, [&](const Departure& d) {
                return d.id() == fileID && d.status == Departure::Status::boarding;
            });
        });
    }
    if (std::ranges::find(tagIDs_, fileID) != tagIDs_.end()) removeTag(fileID);
    if (std::ranges::any_of(olderWithIdeas_, [&](const FileFacts& f) { return f.fileID == fileID; })) {
        std::vector<FileFacts> older = olderWithIdeas_;
        std::erase_if(older, [&](const FileFacts& f) { return f.fileID == fileID; });
        publish(olderWithIdeas_, std::move(older), &AppModel::olderWithIdeasChanged, Animation::none());
    }
}

bool AppModel::missedDuringReplay(const EventBatch& batch, const FileEvent& event,
                                  const std::string& folder) {
    // During a replay only the replayed folders deliver new files, and only those added since the
    // last run; the baseline finds the others by the date they were added.
    if (!batch.replayed.contains(folder)) return false;
    if (!(event.created || event.renamed) || !catchUp_) return false;
    const std::optional<Date> added = addedDate(event.path);
    return added && *added > catchUp_->since;
}

void AppModel::handleGone(const EventBatch& batch) {
    std::unordered_set<std::string> gone;
    for (const std::string& path : batch.gone) {
        if (batch.watched.contains(canonicalFolder(Paths::parent(path)))) gone.insert(path);
    }
    if (gone.empty()) return;
    const auto leaves = [&](const Departure& d) {
        return d.status == Departure::Status::boarding && gone.contains(d.facts.path);
    };
    if (!std::ranges::any_of(departures_, leaves)) return;
    editDepartures([&](std::vector<Departure>& all) { std::erase_if(all, leaves); });
    std::vector<std::uint64_t> tags;
    for (const std::uint64_t id : tagIDs_) {
        if (departure(id)) tags.push_back(id);
    }
    if (tags != tagIDs_) setTagIDs(std::move(tags));
}

void AppModel::rescan() {
    if (!state_.welcomed) return;
    for (const std::string& folder : state_.settings.watched) {
        const auto names = sys::calls().listDirectory(folder.c_str());
        if (!names) continue;
        for (const std::string& name : *names) {
            if (PartialDownloads::isPartial(name)) continue;
            const std::string path = Paths::appending(folder, name);
            const auto id = identityOf(path);
            if (!id || known_.contains(*id) || movedByLumaro_.contains(*id) || state_.held.contains(*id)) {
                continue;
            }
            settle(path, false);
        }
    }
}

void AppModel::refreshPath(std::uint64_t id, const std::string& path) {
    editDeparture(id, [&](Departure& d) { d.facts.path = path; });
}

void AppModel::learnManualMove(const FileFacts& facts, const std::string& folder) {
    if (IgnoreList::match(facts.name(), state_.settings.ignore)) return;
    std::optional<Learner::Outcome> outcome;
    editState([&](LumaroState& state) {
        outcome =
            Learner::learn(facts, folder, state.routes, clock_.now(), state.settings.watched, folders_.home);
    });
    log("learn " + facts.name() + " → " + folder + ": " + outcomeText(*outcome));
    save();
    if (outcome->which() == Learner::Outcome::Case::ignored) return;
    const Route* learned = route(outcome->routeID());
    if (!learned) return;
    const Uuid id = learned->id;
    const std::string match = learned->matchLabel();
    const std::string gate = gateLabel(learned->target);
    say("Learned · " + match + " → " + targetLabel(learned->target));
    announceLearned(match + " → " + gate);
    offerAutoIfReady(id);
}

} // namespace lumaro
