#include "LumaroCore/Facts/PartialDownloads.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Planning/Planner.h"
#include "LumaroCore/Rules/IgnoreList.h"
#include "LumaroUI/Model/AppModel.h"

#include <cerrno>
#include <dirent.h>
#include <filesystem>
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

ScanResult scanFolders(const ScanSnapshot& snapshot, Date now) {
    ScanResult result;
    for (const std::string& folder : snapshot.watched) {
        std::error_code error;
        std::filesystem::directory_iterator entries(folder, error);
        if (error) {
            if (AppModel::isPermissionError(error)) result.denied.push_back(folder);
            continue;
        }
        const bool screenshotsOnly = snapshot.screenshotsOnly.contains(Paths::canonical(folder));
        for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
            const std::string name = entries->path().filename().string();
            if (PartialDownloads::isPartial(name)) continue;
            const std::optional<FileFacts> facts = FileFacts::read(Paths::appending(folder, name), now);
            if (!facts) continue;
            result.scan.found.push_back(*facts);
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
        if (DIR* dir = ::opendir(folder.c_str())) {
            ::closedir(dir);
        } else if (errno == EPERM || errno == EACCES) {
            denied.push_back(folder);
        }
    }
    if (denied == inaccessible_) return;
    const std::size_t before = inaccessible_.size();
    const bool fewer = denied.size() < before;
    publish(inaccessible_, std::move(denied), &AppModel::inaccessibleChanged, Animation::none());
    if (fewer) baseline(std::nullopt);
}

void AppModel::baseline(std::optional<CatchUp> catchUp) {
    if (catchUp) {
        const bool replays = !catchUp->replayed.empty();
        catchUp_ = std::move(catchUp);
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
    // A file still settling is left to its settling, so a download landing during the scan still
    // arrives. Files that arrived while Lumaro was not running are settled by the start of watching;
    // a catch-up stays until that has happened, so the resume point never moves past them.
    for (const FileFacts& facts : scan.found) {
        if (known_.contains(facts.fileID)) continue;
        if (settling_.contains(facts.path)) continue;
        known_.emplace(facts.fileID, facts);
    }
    publish(olderWithIdeas_, std::move(scan.ideas), &AppModel::olderWithIdeasChanged, Animation::none());
    std::unordered_set<std::string> names;
    for (const auto& [id, facts] : known_)
        names.insert(facts.name());
    scope_->setKnownNames(names);
    log("baseline: " + std::to_string(scan.found.size()) + " files already here, " +
        std::to_string(olderWithIdeas_.size()) + " with suggestions, " + std::to_string(deniedCount) +
        " folders denied");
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
