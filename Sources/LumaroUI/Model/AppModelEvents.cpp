#include "LumaroCore/Facts/PartialDownloads.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Moving/Mover.h"
#include "LumaroCore/Planning/Learner.h"
#include "LumaroCore/Rules/IgnoreList.h"
#include "LumaroUI/Model/AppModel.h"
#include "Platform/System/Sys.h"

#include <chrono>
#include <unordered_set>
#include <utility>

namespace lumaro {

namespace {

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

// Room for `incoming` more entries, at least doubling: batch after small batch does not rehash
// the whole table each time.
template <typename Table>
void makeRoom(Table& table, std::size_t incoming) {
    const std::size_t needed = table.size() + incoming;
    if (static_cast<float>(needed) > static_cast<float>(table.bucket_count()) * table.max_load_factor())
        table.reserve(std::max(needed, 2 * table.size()));
}

std::optional<std::uint64_t> identityOf(const std::string& path) {
    const auto identity = Mover::identity(path);
    if (!identity) return std::nullopt;
    return identity->fileID;
}

} // namespace

void AppModel::handle(std::vector<FileEvent> events) {
    intake_.take(std::move(events));
}

EventIntake::Hooks AppModel::intakeHooks() {
    return {
        .begin = [this](const std::vector<FileEvent>& events) { beginBatch(events); },
        .event = [this](const FileEvent& event) { return handleEvent(*activeBatch_, event); },
        .writer =
            [this](const std::string& path, bool writing) {
                if (Settler::File* file = settler_.find(path)) file->writing = writing;
            },
        .end =
            [this](bool historyDone) {
                handleGone(*activeBatch_);
                syncScope();
                activeBatch_.reset();
                if (historyDone) replayFinished();
            },
    };
}

void AppModel::beginBatch(const std::vector<FileEvent>& events) {
    EventBatch& batch = activeBatch_.emplace();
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
    // Room for every file the batch may bring is made once: thousands of waiting files are not moved
    // to larger room again and again as they arrive.
    const auto incoming = static_cast<std::size_t>(
        std::ranges::count_if(events, [](const FileEvent& e) { return e.created || e.renamed; }));
    if (const std::size_t needed = departures_.size() + incoming; needed > departures_.capacity())
        departures_.reserve(std::max(needed, 2 * departures_.capacity()));
    // So are the tables of waiting files: grown now, while the batch has not filled them, rather than
    // all rehashing tens of thousands of entries in one turn of their arrivals.
    makeRoom(seenDepartures_, incoming);
    makeRoom(departureIndex_, incoming);
    makeRoom(tagged_, incoming);
    makeRoom(siteLookups_, incoming);
}

bool AppModel::handleEvent(EventBatch& batch, const FileEvent& event) {
    const std::string& path = event.path;
    // One reading of the file answers whether it is there, which file it is and when it was added.
    std::optional<sys::FileStat> stat = sys::statPath(path, false);
    if (!stat || (stat->type == sys::FileStat::Type::symlink && !sys::statPath(path, true))) {
        batch.gone.push_back(path);
        return false;
    }
    const std::string folder = canonicalFolder(Paths::parentView(path));
    if (batch.watched.contains(folder)) {
        if (PartialDownloads::isPartial(Paths::lastComponent(path))) return false;
        const std::optional<std::uint64_t> id = stat->identity().fileID;
        if (!id || movedByLumaro_.contains(*id)) return false;
        // Looked at without touching it: a file found for changing has its name handed over again.
        if (const auto seen = std::as_const(known_).find(*id); seen != known_.end()) {
            if (seen->second.path == path) return false;
            known_.find(*id)->second.path = path;
            refreshPath(*id, path);
            return false;
        }
        if (!replaying_) {
            settle(path, false, stat);
        } else if (missedDuringReplay(batch, event, folder, *stat)) {
            settle(path, true, stat);
        }
        if (const auto writing = EventIntake::writing(event)) {
            if (Settler::File* file = settler_.find(path)) file->writing = *writing;
        }
        return true;
    }

    // Outside the watched folders only a known file's name lets an event through: a file moved away.
    if (!event.renamed || known_.empty()) return false;
    const std::optional<std::uint64_t> id = stat->identity().fileID;
    if (!id) return false;
    const auto known = known_.find(*id);
    if (known == known_.end()) return false;
    if (movedByLumaro_.contains(*id)) {
        known_.erase(known);
        return false;
    }
    const FileFacts facts = known->second;
    noteManualMove(facts, folder);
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
    removeTag(fileID);
    if (std::ranges::any_of(olderWithIdeas_, [&](const FileFacts& f) { return f.fileID == fileID; })) {
        std::vector<FileFacts> older = olderWithIdeas_;
        std::erase_if(older, [&](const FileFacts& f) { return f.fileID == fileID; });
        publish(olderWithIdeas_, std::move(older), &AppModel::olderWithIdeasChanged, Animation::none());
    }
    return false;
}

bool AppModel::missedDuringReplay(const EventBatch& batch, const FileEvent& event, const std::string& folder,
                                  const sys::FileStat& stat) {
    // During a replay only the replayed folders deliver new files, and only those added since the
    // last run; the baseline finds the others by the date they were added.
    if (!batch.replayed.contains(folder)) return false;
    if (!(event.created || event.renamed) || !catchUp_) return false;
    return addedDate(stat) > catchUp_->since;
}

void AppModel::handleGone(const EventBatch& batch) {
    std::unordered_set<std::string> gone;
    for (const std::string& path : batch.gone) {
        if (batch.watched.contains(canonicalFolder(Paths::parentView(path)))) gone.insert(path);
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

void AppModel::noteManualMove(const FileFacts& facts, const std::string& folder) {
    if (IgnoreList::match(facts.name(), state_.settings.ignore)) return;
    // A folder that teaches nothing has nothing to wait for.
    if (!Learner::teaches(folder, state_.settings.watched, folders_.home)) {
        learnManualMove(facts, folder);
        return;
    }
    ManualMoves& moves = manualMoves_[folder];
    moves.files.push_back(facts);
    if (moves.task.holds()) return;
    moves.task = ScheduledTask(scheduler_, scheduler_.after(Learner::cleanUpSpan, [this, folder] {
        learnManualMoves(folder);
    }));
}

void AppModel::learnManualMoves(const std::string& folder) {
    auto moves = manualMoves_.extract(folder);
    if (moves.empty()) return;
    moves.mapped().task.release();
    const std::vector<FileFacts>& files = moves.mapped().files;
    if (Learner::isCleanUp(files)) {
        const std::string count = std::to_string(files.size());
        log("learn nothing from " + count + " files moved together into " + folder);
        say("Nothing learned from " + count + " files moved together into " + Paths::lastComponent(folder));
        return;
    }
    for (const FileFacts& facts : files)
        learnManualMove(facts, folder);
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
