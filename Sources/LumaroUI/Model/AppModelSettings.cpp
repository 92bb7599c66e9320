/*
 * Applies changes to the settings and carries their effects to the routes, the board, the timers
 * and the watched folders. Most changes pass through update, which edits a copy, writes it back,
 * compares old with new and runs the follow-up work only for fields that differ. Ignore entries
 * and pauses are thin layers over it that also tidy the tags where needed. A timed pause has one
 * timer, set anew whenever its end changes. A full reset does not use update: it replaces the
 * state and clears the running work itself.
 */
#include "LumaroCore/Common/Text.h"
#include "LumaroCore/Common/Wording.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Rules/Destinations.h"
#include "LumaroCore/Rules/IgnoreList.h"
#include "LumaroUI/Model/AppModel.h"

#include <algorithm>
#include <variant>

namespace lumaro {

namespace {

constexpr std::string_view kWatchedFoldersChanged = "stopped by a change of watched folders";

// Never watched, not even the parts that may receive files: the home's Library and the folders
// where applications keep their data.
bool isAppData(const std::string& canonicalPath, const std::string& home) {
    // The caller passes a canonical path and each folder under the home is made canonical here, so
    // both sides are compared in the same form.
    const auto inside = [&](std::string_view folder) {
        return Paths::isSameOrInside(canonicalPath, Paths::canonical(Paths::appending(home, folder)));
    };
    return inside("Library") || std::ranges::any_of(Destinations::appDataFolders, inside);
}

// The pointer looks into the given vector and holds only until that changes; null means there is
// no such route.
const Route* builtInScreenshotRoute(const std::vector<Route>& routes) {
    const auto it = std::ranges::find_if(
        routes, [](const Route& r) { return r.builtIn && r.matcher.which() == Matcher::Case::screenshot; });
    return it == routes.end() ? nullptr : &*it;
}

// Used for comparing only, never stored: entries that differ just in letter case or in how accents
// are composed get the same key, as "*.TMP" and "*.tmp" do.
std::string ignoreKey(std::string_view entry) {
    return Text::nfc(Text::lowercased(entry));
}

} // namespace

void AppModel::update(const std::function<void(LumaroSettings&)>& edit) {
    const LumaroSettings before = state_.settings;
    // The edit works on its own copy, so it never sees the state half-written.
    LumaroSettings edited = before;
    edit(edited);
    // A folder can be paused only while it is watched. Dropping it from the watched list drops its
    // pause too, so watching it again later does not bring the old pause back.
    std::set<std::string> watched;
    for (const std::string& folder : edited.watched)
        watched.insert(Paths::canonical(folder));
    std::erase_if(edited.pausedFolders,
                  [&](const std::string& folder) { return !watched.contains(Paths::canonical(folder)); });
    editState([&](LumaroState& state) { state.settings = std::move(edited); });
    const LumaroSettings after = state_.settings;

    if (after.screenshotFolder != before.screenshotFolder) {
        const Route* screenshots = builtInScreenshotRoute(state_.routes);
        // A route the user pointed elsewhere keeps its folder.
        if (screenshots && screenshots->target == Target::monthly(before.screenshotFolder)) {
            // Copied out first, since the pointer leads into the routes that the edit goes
            // through.
            const Uuid id = screenshots->id;
            editState([&](LumaroState& state) {
                for (Route& r : state.routes) {
                    if (r.id == id) r.target = Target::monthly(after.screenshotFolder);
                }
            });
            replan();
        }
    }
    if (after.ignore != before.ignore) dropIgnored();
    if (after.pausedUntil != before.pausedUntil) watchPauseEnd();
    save();
    // Done after the save, and in this order: the scope has the new folders before replayLost and
    // the hook run.
    if (after.watched != before.watched) {
        scope_->setWatched(after.watched);
        replayLost(kWatchedFoldersChanged);
        if (hooks_.watchedFoldersChanged) hooks_.watchedFoldersChanged();
        checkAccess();
    }
}

// Takes newly ignored files off the board and their ids out of the tags and the selection, so
// neither names a row that is gone. Only boarding files go: one being moved or held stays even if
// its name matches.
void AppModel::dropIgnored() {
    const std::vector<std::string>& entries = state_.settings.ignore;
    const auto ignored = [&](const FileFacts& facts) {
        return IgnoreList::match(facts.name(), entries).has_value();
    };
    std::set<std::uint64_t> dropped;
    for (const Departure& d : departures_) {
        if (d.status == Departure::Status::boarding && ignored(d.facts)) dropped.insert(d.id());
    }
    const bool olderIgnored = std::ranges::any_of(olderWithIdeas_, ignored);
    // With nothing to drop, no list is rewritten.
    if (dropped.empty() && !olderIgnored) return;

    editDepartures([&](std::vector<Departure>& all) {
        std::erase_if(all, [&](const Departure& d) { return dropped.contains(d.id()); });
    });
    std::vector<std::uint64_t> tags = tagIDs_;
    std::erase_if(tags, [&](std::uint64_t id) { return dropped.contains(id); });
    setTagIDs(std::move(tags));
    std::set<std::uint64_t> selected = selection_;
    std::erase_if(selected, [&](std::uint64_t id) { return dropped.contains(id); });
    setSelection(std::move(selected));
    std::vector<FileFacts> older = olderWithIdeas_;
    std::erase_if(older, ignored);
    publish(olderWithIdeas_, std::move(older), &AppModel::olderWithIdeasChanged, Animation::none());
}

// Returns a message only when the entry is refused. An entry already listed gives no message, just
// like one that was added, and the list stays as it is.
std::optional<std::string> AppModel::addIgnore(std::string_view typed) {
    auto normalized = IgnoreList::normalize(typed);
    if (const auto* problem = std::get_if<IgnoreList::Problem>(&normalized))
        return std::string(problem->message());
    std::string entry = std::get<std::string>(std::move(normalized));
    const std::string key = ignoreKey(entry);
    const bool listed = std::ranges::any_of(state_.settings.ignore,
                                            [&](const std::string& e) { return ignoreKey(e) == key; });
    if (listed) return std::nullopt;
    update([&](LumaroSettings& s) { s.ignore.push_back(entry); });
    return std::nullopt;
}

void AppModel::removeIgnore(const std::string& entry) {
    // The text must match the stored entry exactly; the looser comparison of addIgnore does not
    // apply here.
    update([&](LumaroSettings& s) { std::erase(s.ignore, entry); });
}

std::optional<std::string> AppModel::watchProblem(const std::string& folder) const {
    const std::string path = Paths::canonical(folder);
    if (isAppData(path, folders_.home)) return std::string(Wording::cantWatchAppData);
    const bool watched = std::ranges::any_of(
        state_.settings.watched, [&](const std::string& each) { return Paths::canonical(each) == path; });
    // A folder already watched passes without asking the rules again, but only after the check for
    // application data above.
    if (watched) return std::nullopt;
    // With no watched folders the rules never give their watched-folder refusal, so every sentence
    // they give stands: a folder Lumaro would not file into is no folder to watch either.
    return Destinations::problem(folder, folders_.home, {});
}

// A span sets the end to now plus that span; no span ends the pause. Tags are cleared only when a
// pause begins.
void AppModel::pause(std::optional<Duration> span) {
    const std::optional<Date> until =
        span ? std::optional<Date>(clock_.now() + *span) : std::optional<Date>();
    update([&](LumaroSettings& s) { s.pausedUntil = until; });
    if (span) setTagIDs({});
}

void AppModel::watchPauseEnd() {
    // Cancelled before anything is decided, so the timer of an earlier pause can't outlive a
    // change or an end of the pause.
    pauseEnd_.cancel();
    const std::optional<Date>& until = state_.settings.pausedUntil;
    const Date now = clock_.now();
    // No timer is needed without a pause, for one that lasts until resumed, or for one whose end
    // has passed.
    if (!until || *until == distantFuture || *until <= now) return;
    pauseEnd_ = ScheduledTask(scheduler_, scheduler_.after(*until - now, [this] {
        // Let go first, as this run has already fired and watchPauseEnd below starts by cancelling
        // whatever is held.
        pauseEnd_.release();
        // A timer may end ahead of the clock (the wall clock was set back, or a long wait was cut
        // short): it waits on for the rest.
        if (isPaused()) {
            watchPauseEnd();
            return;
        }
        log("pause ended");
        // Time alone ended the pause and no setting was edited, so the views have to be told here.
        Q_EMIT stateChanged(Animation::none());
    }));
}

void AppModel::pauseUntilResumed() {
    // The far date stands for a pause with no end, for which watchPauseEnd sets no timer.
    update([](LumaroSettings& s) { s.pausedUntil = distantFuture; });
    setTagIDs({});
}

void AppModel::togglePause() {
    // A timed pause is ended here just like an open one.
    if (isPaused()) {
        pause(std::nullopt);
    } else {
        pauseUntilResumed();
    }
}

void AppModel::setFolderPaused(const std::string& folder, bool paused) {
    const std::string canonical = Paths::canonical(folder);
    update([&](LumaroSettings& s) {
        // Every spelling of the folder is removed before one is added, so pausing twice leaves a
        // single entry. If the folder isn't watched, update removes that entry again.
        std::erase_if(s.pausedFolders,
                      [&](const std::string& entry) { return Paths::canonical(entry) == canonical; });
        if (paused) s.pausedFolders.push_back(folder);
    });
    if (!paused) return;
    std::vector<std::uint64_t> tags = tagIDs_;
    std::erase_if(tags, [&](std::uint64_t id) {
        const Departure* d = departure(id);
        // Only files directly in the folder lose their tags; one in a subfolder has another parent
        // and keeps its own. Ending the pause returns above and brings no tags back.
        return d && Paths::canonical(Paths::parent(d->facts.path)) == canonical;
    });
    setTagIDs(std::move(tags));
}

void AppModel::resetEverything() {
    LumaroState fresh = LumaroState::fresh(folders_.home);
    // The fresh state counts as welcomed; handleBoardKey, for one, ignores keys until that is set.
    fresh.welcomed = true;
    editState([&](LumaroState& state) { state = std::move(fresh); });
    editDepartures([](std::vector<Departure>& all) { all.clear(); });
    // Copies under way run to their end and are recorded in the new history.
    runner_.forgetRows();
    setTagIDs({});
    offeredAuto_.clear();
    publish(autoOffer_, std::optional<Uuid>(), &AppModel::autoOfferChanged, Animation::none());
    if (store_) store_->deleteBackups();
    // Work begun under the old state is dropped before the save, so no earlier timer or pending
    // baseline acts on the fresh one.
    replaying_ = false;
    replayTimeout_.cancel();
    pendingBaseline_.reset();
    catchUp_.reset();
    pauseEnd_.cancel();
    manualMoves_.clear();
    save();
    scope_->setWatched(state_.settings.watched);
    if (hooks_.watchedFoldersChanged) hooks_.watchedFoldersChanged();
    // Comes last, once the scope has the fresh state's watched folders.
    baseline(std::nullopt);
}

} // namespace lumaro
