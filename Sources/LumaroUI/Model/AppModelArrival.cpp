#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Planning/Planner.h"
#include "LumaroCore/Rules/IgnoreList.h"
#include "LumaroUI/Model/AppModel.h"

namespace lumaro {

namespace {

// The installed applications are read again for an installer at most this often.
constexpr Duration kInstalledAppsFresh = std::chrono::seconds(60);

} // namespace

void AppModel::arrive(const FileFacts& facts, const std::optional<std::string>& frontmostApp, bool settled,
                      std::optional<Date> born) {
    const std::uint64_t id = facts.fileID;
    if (state_.held.contains(id) || !known_.emplace(id, facts).second) return;
    syncScope();

    const std::string name = facts.name();
    const std::string folder = canonicalFolder(Paths::parentView(facts.path));
    const std::string folderName = Paths::lastComponent(Paths::parentView(facts.path));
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
    log("arrive " + name + " kind=" + std::string(facts.kind.rawValue()) +
        " host=" + facts.sourceHost().value_or("-") + " → " +
        (proposal ? proposal->pathLabel + " [" + proposal->reason + "]" : std::string("no route")));
    if (proposal && proposal->sequenceKey && proposal->sequenceNumber) {
        reservations_[*proposal->sequenceKey] = {*proposal->sequenceNumber, clock_.now()};
    }
    const bool quiet = isPaused() || state_.settings.isFolderPaused(folder);
    if (quiet) log("paused " + name + ": no tag or automatic move in " + folderName);

    const Route* route = proposal ? this->route(proposal->routeID) : nullptr;
    const bool automatic =
        settled && route && route->mode == RouteMode::automatic && !route->target.isTrash() && !quiet;
    addDeparture(Departure(facts, std::move(proposal), Departure::Status::boarding, std::nullopt, std::nullopt,
                           automatic));
    if (automatic) {
        MoveRequest request;
        request.announce = state_.settings.announceAutomatic;
        move(id, request);
    } else if (!quiet && state_.settings.showTags) {
        appendTag(id);
    }
    // Its reading finds it where it is now: waiting on the board, or where an automatic move put it.
    if (facts.kind == FileKind::screenshot && state_.settings.readScreenshotText) readText(facts);
    // A browser writes its record of the download late: a waiting file without a site is looked up.
    if (!automatic && facts.whereFrom.empty()) lookUpSite(facts, settled, born);
}

void AppModel::addDeparture(Departure departure) {
    const std::uint64_t id = departure.id();
    // An earlier departure of this file that is still being moved keeps its place.
    if (!seenDepartures_.insert(id).second) {
        std::erase_if(departures_, [&](const Departure& d) {
            return d.id() == id && d.status != Departure::Status::moving;
        });
        indexDepartures();
    }
    departures_.push_back(std::move(departure));
    departureIndex_.try_emplace(id, departures_.size() - 1);
    Q_EMIT departuresChanged(Animation::none());
}

void AppModel::indexDepartures() {
    departureIndex_.clear();
    for (std::size_t i = 0; i < departures_.size(); ++i) {
        seenDepartures_.insert(departures_[i].id());
        departureIndex_.try_emplace(departures_[i].id(), i);
    }
}

void AppModel::refreshInstalledApps() {
    if (!scansInstalledApps_) return;
    if (clock_.now() - installedScannedAt_ <= kInstalledAppsFresh) return;
    installed_ = InstalledApps::scanning(InstalledApps::standardDirs(folders_.home));
    installedScannedAt_ = clock_.now();
}

void AppModel::readText(const FileFacts& facts) {
    textWaiting_.push_back(facts.fileID);
    startTextReads();
}

std::optional<AppModel::TextSource> AppModel::textSource(std::uint64_t id) const {
    const Departure* d = departure(id);
    if (!d) return std::nullopt;
    TextSource source{d->facts.path, id};
    // Moved meanwhile: it is read where its move put it.
    if (d->recordID) {
        const auto record =
            std::ranges::find_if(history(), [&](const MoveRecord& r) { return r.id == *d->recordID; });
        if (record != history().end()) {
            source.path = record->to;
            if (record->fileID) source.fileID = *record->fileID;
        }
    }
    return source;
}

void AppModel::startTextReads() {
    // A few readings ahead of the recognitions keep them busy; more would only hold thumbnails.
    constexpr int kReadingsAtOnce = 2 * TextReader::recognitionsAtOnce;
    while (textReading_ < kReadingsAtOnce && !textWaiting_.empty()) {
        const std::uint64_t id = textWaiting_.front();
        textWaiting_.pop_front();
        auto source = textSource(id);
        if (!source || !state_.settings.readScreenshotText) continue;
        ++textReading_;
        (void)textReader_->read(
            source->path,
            [mailbox = mailbox_, this, id, source = *source](std::optional<std::string> text) {
                mailbox->post([this, id, source, text = std::move(text)]() mutable {
                    textRead(id, source, std::move(text));
                });
            },
            recognizer_, source->fileID);
    }
}

void AppModel::textRead(std::uint64_t id, const TextSource& read, std::optional<std::string> text) {
    --textReading_;
    // Moved between the start of its reading and the opening of the file: read again where it went.
    if (!text && textSource(id) != read) textWaiting_.push_front(id);
    startTextReads();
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
        std::ranges::find_if(history(), [&](const MoveRecord& r) { return r.id == *recordID; });
    if (record == history().end()) return;
    const auto at = record - history().begin();
    editState([&](LumaroState& s) { s.history[static_cast<std::size_t>(at)].text = text; });
    save();
}

} // namespace lumaro
