#include "LumaroCore/Facts/PartialDownloads.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Planning/Planner.h"
#include "LumaroCore/Rules/IgnoreList.h"
#include "LumaroUI/Model/AppModel.h"
#include "Platform/System/Sys.h"
#include "Platform/System/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <unordered_set>

namespace lumaro {

namespace {

constexpr Duration kReplayTimeout = std::chrono::seconds(60);

struct ScanSnapshot {
    std::vector<std::string> watched;
    std::set<std::string> screenshotsOnly; // canonical
    std::set<std::uint64_t> held;
    std::vector<std::string> ignore;
    std::vector<Route> routes;
    PlannerContext context;
};

struct ScanResult {
    AppModel::BaselineScan scan;
    std::vector<std::string> denied;
};

// Added dates are read whatever the scan was started for: the catch-up goes to whichever scan finishes
// first, and that one must be able to tell the files added while Lumaro was not running.
ScanResult scanFolders(const ScanSnapshot& snapshot, Date now) {
    ScanResult result;
    for (const std::string& folder : snapshot.watched) {
        errno = 0;
        const auto names = sys::calls().listDirectory(folder.c_str());
        if (!names) {
            if (AppModel::isPermissionError(std::error_code(errno, std::generic_category())))
                result.denied.push_back(folder);
            continue;
        }
        const bool screenshotsOnly = snapshot.screenshotsOnly.contains(Paths::canonical(folder));
        for (const std::string& name : *names) {
            if (PartialDownloads::isPartial(name)) continue;
            const std::string path = Paths::appending(folder, name);
            const std::optional<FileFacts> facts = FileFacts::read(path, now);
            if (!facts) continue;
            result.scan.found.push_back(*facts);
            if (const auto added = AppModel::addedDate(path))
                result.scan.added.emplace(facts->fileID, *added);
            const bool idea = !snapshot.held.contains(facts->fileID) &&
                              !(screenshotsOnly && facts->kind != FileKind::screenshot) &&
                              !IgnoreList::match(facts->name(), snapshot.ignore) &&
                              Planner::propose(*facts, snapshot.routes, snapshot.context);
            if (idea) result.scan.ideas.push_back(*facts);
        }
    }
    return result;
}

} // namespace

void AppModel::checkAccess() {
    if (!state_.welcomed) return;
    std::vector<std::string> denied;
    for (const std::string& folder : state_.settings.watched) {
        const sys::UniqueFd dir(sys::calls().open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
        if (!dir.valid() && (errno == EPERM || errno == EACCES)) denied.push_back(folder);
    }
    if (denied == inaccessible_) return;
    const bool fewer = denied.size() < inaccessible_.size();
    publish(inaccessible_, std::move(denied), &AppModel::inaccessibleChanged, Animation::none());
    // Folders that became readable are scanned so their files count as known, not as new.
    if (fewer) baseline(std::nullopt);
}

void AppModel::openPrivacySettings() {
    if (inaccessible_.empty() || !effects_.open) return;
    effects_.open(Paths::parent(inaccessible_.front()));
}

void AppModel::baseline(std::optional<CatchUp> catchUp) {
    if (catchUp) {
        const bool replays = !catchUp->replayed.empty();
        catchUp_ = std::move(catchUp);
        // An earlier catch-up's time-out must not end this one's replay early.
        replayTimeout_.cancel();
        if (replays) {
            replaying_ = true;
            replayTimeout_ = ScheduledTask(scheduler_, scheduler_.after(kReplayTimeout, [this] {
                replayTimeout_.release();
                replayLost("timed out");
            }));
        }
    }
    std::set<std::string> screenshotsOnly;
    for (const std::string& folder : state_.settings.screenshotsOnly)
        screenshotsOnly.insert(Paths::canonical(folder));
    // The file system's clock, not the model's: file times are compared with it. The watch is armed
    // by now, so whatever changes from here on has an event on its way.
    scanSince_ = lumaro::now();
    ScanSnapshot snapshot{
        state_.settings.watched, std::move(screenshotsOnly),         state_.held, state_.settings.ignore,
        state_.routes,           context(std::nullopt, std::nullopt)};
    background<ScanResult>(
        WorkPriority::utility,
        [snapshot = std::move(snapshot), now = clock_.now()] { return scanFolders(snapshot, now); },
        [this](ScanResult result) { finishBaseline(std::move(result.scan), std::move(result.denied)); });
}

void AppModel::finishBaseline(BaselineScan scan, std::vector<std::string> denied) {
    const std::size_t deniedCount = denied.size();
    publish(inaccessible_, std::move(denied), &AppModel::inaccessibleChanged, Animation::none());
    setKeepBoardOpen(false);
    if (replaying_) {
        pendingBaseline_ = std::move(scan);
        return;
    }
    const std::optional<CatchUp> catchUp = std::move(catchUp_);
    catchUp_.reset();
    std::vector<std::string> missed;
    std::vector<std::string> reserved;
    std::vector<std::string> landing;
    std::unordered_set<std::string> landed;
    for (const FileFacts& facts : scan.found) {
        if (known_.contains(facts.fileID)) continue;
        // A file still settling is left to its settling, with or without a catch-up: a download
        // landing during the scan still arrives and gets its tag.
        if (settler_.contains(facts.path)) continue;
        // So is one that landed after the watch was armed but whose event is still on its way (the
        // watcher's thread or this one behind on a busy machine): it was not here before, and
        // counting it as known would make its event pass it by.
        if (const auto added = scan.added.find(facts.fileID);
            added != scan.added.end() && added->second >= scanSince_ && !state_.held.contains(facts.fileID)) {
            landed.insert(facts.path);
            landing.push_back(facts.path);
            continue;
        }
        if (catchUp && !state_.held.contains(facts.fileID)) {
            // A name still held for a download waits again, as it did in the last run, which left it
            // out of the resume point: it arrives once its download is gone.
            if (facts.size == 0 && reservedForDownload(facts.path)) {
                reserved.push_back(facts.path);
                continue;
            }
            const std::string folder = Paths::canonical(Paths::parent(facts.path));
            const auto added = scan.added.find(facts.fileID);
            if (std::ranges::find(catchUp->replayed, folder) == catchUp->replayed.end() &&
                added != scan.added.end() && added->second > catchUp->since) {
                missed.push_back(facts.path);
                continue;
            }
        }
        known_.emplace(facts.fileID, facts);
    }
    // Only files that do not wait yet: a later scan (a folder added or readable again) also finds the
    // files already on the board, and those still settling, which arrive on their own.
    std::vector<FileFacts> ideas;
    for (FileFacts& facts : scan.ideas) {
        if (departure(facts.fileID) || settler_.contains(facts.path) || landed.contains(facts.path)) continue;
        if (catchUp) {
            const auto known = known_.find(facts.fileID);
            if (known == known_.end() || known->second.path != facts.path) continue;
        }
        ideas.push_back(std::move(facts));
    }
    publish(olderWithIdeas_, std::move(ideas), &AppModel::olderWithIdeasChanged, Animation::none());
    syncScopeNow();
    for (const std::string& path : landing)
        settle(path, false);
    for (const std::string& path : missed)
        settle(path, true);
    for (const std::string& path : reserved)
        settle(path, true);
    std::string line = "baseline: " + std::to_string(scan.found.size() - landed.size()) +
                       " files already here, " + std::to_string(olderWithIdeas_.size()) +
                       " with suggestions, " + std::to_string(deniedCount) + " folders denied";
    if (catchUp) line += ", " + std::to_string(missed.size()) + " added by date while Lumaro wasn't running";
    log(line);
}

void AppModel::replayLost(std::string_view reason) {
    if (!replaying_) return;
    log("catch-up: event replay " + std::string(reason) + ", using dates instead");
    if (catchUp_) catchUp_->replayed.clear();
    replayFinished();
}

void AppModel::replayFinished() {
    if (!replaying_) return;
    replaying_ = false;
    replayTimeout_.cancel();
    if (pendingBaseline_) {
        BaselineScan pending = std::move(*pendingBaseline_);
        pendingBaseline_.reset();
        finishBaseline(std::move(pending), inaccessible_);
    }
}

} // namespace lumaro
