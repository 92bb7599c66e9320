#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Planning/Planner.h"
#include "LumaroCore/Rules/IgnoreList.h"
#include "LumaroUI/Model/AppModel.h"
#include "Platform/System/Sys.h"
#include "Platform/System/UniqueFd.h"

#include <fcntl.h>

namespace lumaro {

namespace {

// The installed applications are read again for an installer at most this often.
constexpr Duration kInstalledAppsFresh = std::chrono::seconds(60);

} // namespace

void AppModel::arrive(const FileFacts& facts, const std::optional<std::string>& frontmostApp, bool settled) {
    const std::uint64_t id = facts.fileID;
    if (known_.contains(id) || state_.held.contains(id)) return;
    known_[id] = facts;
    syncScope();

    const std::string name = facts.name();
    const std::string folder = canonicalFolder(Paths::parent(facts.path));
    const std::string folderName = Paths::lastComponent(Paths::parent(facts.path));
    const LumaroSettings& settings = state_.settings;
    if (facts.kind != FileKind::screenshot &&
        std::ranges::any_of(settings.screenshotsOnly,
                            [&](const std::string& f) { return canonicalFolder(f) == folder; })) {
        log("ignore " + name + ": only screenshots are sorted in " + folderName);
        return;
    }
    if (const auto entry = IgnoreList::match(name, settings.ignore)) {
        log("ignore " + name + ": matches “" + *entry + "” in the ignore list");
        return;
    }
    if (facts.kind == FileKind::installer) refreshInstalledApps();

    std::optional<Proposal> proposal = Planner::propose(facts, state_.routes, context(facts, frontmostApp));
    Departure departure(facts, proposal, Departure::Status::boarding, std::nullopt, std::nullopt, false);
    log("arrive " + name + " kind=" + std::string(facts.kind.rawValue()) +
        " host=" + facts.sourceHost().value_or("-") + " → " +
        (proposal ? proposal->pathLabel + " [" + proposal->reason + "]" : std::string("no route")));
    if (proposal && proposal->sequenceKey && proposal->sequenceNumber) {
        reservations_[*proposal->sequenceKey] = {*proposal->sequenceNumber, clock_.now()};
    }
    if (facts.kind == FileKind::screenshot && settings.readScreenshotText) readText(facts);

    const bool quiet = isPaused() || state_.settings.isFolderPaused(folder);
    if (quiet) log("paused " + name + ": no tag or automatic move in " + folderName);

    const Route* route = proposal ? this->route(proposal->routeID) : nullptr;
    const bool automatic =
        settled && route && route->mode == RouteMode::automatic && !route->target.isTrash() && !quiet;
    departure.automatic = automatic;
    addDeparture(std::move(departure));
    if (automatic) {
        MoveRequest request;
        request.announce = state_.settings.announceAutomatic;
        move(id, request);
        return;
    }
    if (!quiet && state_.settings.showTags) appendTag(id);
    if (facts.whereFrom.empty()) lookUpSite(facts, settled);
}

void AppModel::addDeparture(Departure departure) {
    const std::uint64_t id = departure.id();
    // An earlier departure of this file that is still being moved keeps its place.
    if (seenDepartures_.contains(id)) {
        std::erase_if(departures_, [&](const Departure& d) {
            return d.id() == id && d.status != Departure::Status::moving;
        });
    }
    departures_.push_back(std::move(departure));
    seenDepartures_.insert(id);
    Q_EMIT departuresChanged(Animation::none());
}

void AppModel::refreshInstalledApps() {
    if (!scansInstalledApps_) return;
    if (clock_.now() - installedScannedAt_ <= kInstalledAppsFresh) return;
    installed_ = InstalledApps::scanning(InstalledApps::standardDirs(folders_.home));
    installedScannedAt_ = clock_.now();
}

void AppModel::readText(const FileFacts& facts) {
    const std::uint64_t id = facts.fileID;
    // Opened now, read later: the file may be moved before its turn comes, and its text should still
    // reach the history entry of that move.
    auto image =
        std::make_shared<sys::UniqueFd>(sys::calls().open(facts.path.c_str(), O_RDONLY | O_CLOEXEC, 0));
    if (!image->valid()) return;
    background<std::optional<std::string>>(
        WorkPriority::utility,
        [image, recognizer = recognizer_]() -> std::optional<std::string> {
            const auto thumbnail = TextReader::thumbnail("/proc/self/fd/" + std::to_string(image->get()));
            if (!thumbnail) return std::nullopt;
            return TextReader::recognize(*thumbnail, recognizer);
        },
        [this, id](std::optional<std::string> text) {
            if (!text || !state_.settings.readScreenshotText) return;
            std::optional<Uuid> recordID;
            if (!editDeparture(id, [&](Departure& d) {
                    d.text = text;
                    recordID = d.recordID;
                })) {
                return;
            }
            if (!recordID) return;
            const auto record =
                std::ranges::find_if(state_.history, [&](const MoveRecord& r) { return r.id == *recordID; });
            if (record == state_.history.end()) return;
            editState([&](LumaroState&) { record->text = text; });
            save();
        });
}

} // namespace lumaro
