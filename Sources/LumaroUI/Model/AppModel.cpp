#include "LumaroUI/Model/AppModel.h"

#include "LumaroCore/Common/Wording.h"
#include "LumaroCore/Facts/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace lumaro {

namespace {

constexpr std::string_view kJournalName = "inflight.json";

// What the person is told when the saved state could not be used as it was: why, and what became of
// the file.
AppModel::Alert loadAlert(const Store& store) {
    const Store::LoadProblem& problem = *store.problem();
    const std::string kept =
        store.recoveredFrom() ? "\u201C" + Paths::lastComponent(*store.recoveredFrom()) + "\u201D" : "";
    if (problem.dropped() > 0) {
        std::vector<std::string> parts;
        if (problem.droppedRoutes)
            parts.push_back(Wording::counted(problem.droppedRoutes, "route", "routes"));
        if (problem.droppedHistory)
            parts.push_back(Wording::counted(problem.droppedHistory, "history entry", "history entries"));
        if (problem.droppedHeld)
            parts.push_back(Wording::counted(problem.droppedHeld, "kept file", "kept files"));
        std::string list;
        for (std::size_t i = 0; i < parts.size(); ++i)
            list += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
        const std::string head = "Lumaro couldn't read " +
                                 Wording::counted(problem.dropped(), "saved record", "saved records") + " (" +
                                 list + "), so it left " + (problem.dropped() == 1 ? "it" : "them") + " out";
        if (store.protectsExisting())
            return {"Saved Records Left Out",
                    head + ". It left the file untouched and won't save changes until it's restarted."};
        return {"Saved Records Left Out", head + " and kept a copy of the file as " + kept + "."};
    }
    const std::string head = "Lumaro couldn't read its saved routes: " + problem.reason + ".";
    if (store.protectsExisting())
        return {"Saved Routes Unreadable",
                head + " It left them untouched and won't save changes until it's restarted."};
    if (problem.setAside)
        return {"Saved Routes Set Aside", head + " It set the file aside as " + kept + " and started fresh."};
    return {"Saved Routes Set Aside", head + " It kept a copy as " + kept + " and started fresh."};
}

std::shared_ptr<InflightJournal> journalFor(std::shared_ptr<InflightJournal> given, const Store* store) {
    if (given) return given;
    if (store) return std::make_shared<InflightJournal>(Paths::appending(store->directory(), kJournalName));
    return std::make_shared<InflightJournal>(std::nullopt);
}

} // namespace

AppModel::AppModel(ModelSeams seams, AppModelSetup setup, QObject* parent)
    : QObject(parent), clock_(seams.clock), scheduler_(seams.scheduler), executor_(seams.executor),
      mailbox_(Mailbox::make(this)), effects_(std::move(setup.effects)), folders_(std::move(setup.folders)),
      scope_(std::make_unique<WatchScope>()), store_(std::move(setup.store)),
      journal_(journalFor(std::move(setup.journal), store_.get())),
      runner_(scheduler_, executor_, mailbox_, journal_,
              [this](std::uint64_t id, double fraction) { showProgress(id, fraction); }),
      installedScannedAt_(clock_.now()) {
    qRegisterMetaType<Animation>();
    recognizer_ = std::move(setup.recognizer);
    textReader_ = setup.textReader ? std::move(setup.textReader) : std::make_shared<TextReader>();

    if (setup.state) {
        state_ = std::move(*setup.state);
    } else if (store_ && setup.historyLater) {
        state_ = store_->loadAllButHistory(folders_.home);
        historyToCome_ = store_->historyPending();
    } else if (store_) {
        state_ = store_->load(folders_.home);
    } else {
        state_ = LumaroState::fresh(folders_.home);
    }
    Route::addMissingBuiltIns(state_.routes, state_.settings);
    Q_EMIT stateChanged(Animation::none());

    scansInstalledApps_ = !setup.installed;
    installed_ = setup.installed ? std::move(*setup.installed)
                                 : InstalledApps::scanning(InstalledApps::standardDirs(folders_.home));

    scope_->setWatched(state_.settings.watched);
    watchPauseEnd();

    if (store_) {
        // With the history still to come, the alert waits for it and counts what it lacked too.
        if (store_->problem() && !historyToCome_) alert(loadAlert(*store_));
        watchStoreWrites();
    }
}

const LumaroState& AppModel::state() const {
    (void)history();
    return state_;
}

const std::vector<MoveRecord>& AppModel::history() const {
    // Taking it in changes no published value: it only makes the state whole.
    if (historyToCome_) const_cast<AppModel*>(this)->loadHistory();
    return state_.history;
}

void AppModel::loadHistory() {
    if (!historyToCome_) return;
    historyToCome_ = false;
    state_.history = store_->loadHistory();
    // Told on the next turn: this may be a read-out's first look at the history, in mid-refresh.
    historyTold_ = ScheduledTask(scheduler_, scheduler_.after(Duration::zero(), [this] {
        historyTold_.release();
        if (store_->problem()) alert(loadAlert(*store_));
        Q_EMIT stateChanged(Animation::none());
    }));
}

AppModel::~AppModel() {
    handOverQueuedSave();
    mailbox_->close();
    if (store_) {
        store_->onWriteFailure(nullptr);
        store_->onWritten(nullptr);
    }
}

// ---- Publishing

void AppModel::setBoardOpen(bool open, Animation animation) {
    // Announced on every assignment: opening the board that is open brings it forward with the keyboard.
    boardOpen_ = open;
    Q_EMIT boardOpenChanged(animation);
    if (!open) publish(focused_, std::optional<std::uint64_t>(), &AppModel::focusedChanged, animation);
}

void AppModel::setTab(Tab tab, Animation animation) {
    const bool other = tab != tab_;
    publish(tab_, tab, &AppModel::tabChanged, animation);
    if (other) publish(focused_, std::optional<std::uint64_t>(), &AppModel::focusedChanged, animation);
}

void AppModel::setSearch(std::string text, Animation animation) {
    publish(search_, std::move(text), &AppModel::searchChanged, animation);
}

void AppModel::setSelection(std::set<std::uint64_t> ids, Animation animation) {
    publish(selection_, std::move(ids), &AppModel::selectionChanged, animation);
}

void AppModel::setFocused(std::optional<std::uint64_t> id, Animation animation) {
    publish(focused_, id, &AppModel::focusedChanged, animation);
}

void AppModel::setNoticeUndo(std::optional<UndoTarget> target, Animation animation) {
    publish(noticeUndo_, target, &AppModel::noticeUndoChanged, animation);
}

void AppModel::setKeepBoardOpen(bool keep, Animation animation) {
    publish(keepBoardOpen_, keep, &AppModel::keepBoardOpenChanged, animation);
}

void AppModel::setPauseShortcutProblem(std::optional<std::string> problem, Animation animation) {
    publish(pauseShortcutProblem_, std::move(problem), &AppModel::pauseShortcutProblemChanged, animation);
}

void AppModel::setTagIDs(std::vector<std::uint64_t> ids, Animation animation) {
    // Every assignment is announced, an equal list too: the tag panel takes each as a cue to lay out.
    tagIDs_ = std::move(ids);
    tagged_ = {tagIDs_.begin(), tagIDs_.end()};
    Q_EMIT tagIDsChanged(animation);
    dropUnseenAutomaticMoves();
}

void AppModel::dropUnseenAutomaticMoves() {
    // A file an automatic route moved shows nowhere once its tag has gone (the board leaves it out),
    // and its history record holds what undo needs. Kept, a tray app running for weeks would hold one
    // for every file it ever moved.
    const auto unseen = [this](const Departure& d) {
        return d.status == Departure::Status::departed && d.automatic &&
               !tagged_.contains(d.id());
    };
    if (std::ranges::any_of(departures_, unseen))
        editDepartures([&](std::vector<Departure>& all) { std::erase_if(all, unseen); });
}

void AppModel::log(const std::string& line) const {
    if (hooks_.log) hooks_.log(line);
}

// ---- Saving and the welcome

void AppModel::save() {
    if (!catchUp_ && hooks_.resumePoint) {
        if (auto point = hooks_.resumePoint()) {
            point->at = resumeTime(point->at);
            editState([&](LumaroState& state) { state.resume = std::move(*point); });
        }
    }
    if (!store_ || saveTask_.holds()) return;
    saveTask_ = ScheduledTask(scheduler_, scheduler_.after(Duration::zero(), [this] {
        saveTask_.release();
        store_->save(state());
    }));
}

void AppModel::handOverQueuedSave() {
    if (!saveTask_.holds()) return;
    saveTask_.cancel();
    store_->save(state());
}

void AppModel::saveAndWait() {
    save();
    if (!store_) return;
    handOverQueuedSave();
    store_->flush();
}

Date AppModel::resumeTime(Date pointTakenAt) const {
    // The next start catches up the files added strictly after this moment, and the state file keeps
    // whole seconds: a file that arrived just before the save and is still settling would otherwise
    // fall on the wrong side of it and never be offered.
    // An empty file holding a download's name is left out: it may wait for days, and the download
    // renamed over it is a file added anew.
    Date earliest = std::min(pointTakenAt, clock_.now());
    for (const auto& [path, file] : settler_.files()) {
        if (!file.reserved) earliest = std::min(earliest, file.added);
    }
    return std::chrono::floor<std::chrono::seconds>(earliest - std::chrono::seconds(1));
}

void AppModel::watchStoreWrites() {
    // The store reports on its own worker; the model hears of it on the main thread, in order.
    store_->onWriteFailure(
        [mailbox = mailbox_, this](int error) { mailbox->post([this, error] { saveFailed(error); }); });
    store_->onWritten([mailbox = mailbox_, this, journal = journal_](const LumaroState& written) {
        // The finished moves this state holds are safe now; the journal lets them go.
        journal->saved(written.history);
        mailbox->post([this] { saveSucceeded(); });
    });
}

std::ptrdiff_t AppModel::recoverInterruptedMoves() {
    const std::ptrdiff_t removed = journal_->sweep(state_.settings.watched);
    const std::vector<MoveRecord> finished = journal_->finishedRecords();
    std::vector<MoveRecord> missing;
    for (const MoveRecord& record : finished) {
        if (std::ranges::none_of(history(), [&](const MoveRecord& r) { return r.id == record.id; }))
            missing.push_back(record);
    }
    if (!missing.empty()) {
        log("recovered " + std::to_string(missing.size()) + " finished move(s) into the history");
        editState([&](LumaroState& s) {
            s.history.insert(s.history.end(), missing.begin(), missing.end());
            if (s.history.size() > LumaroState::historyLimit) {
                s.history.erase(s.history.begin(),
                                s.history.end() - static_cast<std::ptrdiff_t>(LumaroState::historyLimit));
            }
        });
    }
    // Saved once more, so that the journal lets them go.
    if (!finished.empty()) save();

    if (const auto& spoiled = journal_->spoiled()) {
        log("crash journal unusable: " + spoiled->reason +
            (spoiled->keptAs ? "; kept as " + *spoiled->keptAs : "; left where it is"));
        std::string sentence = "Lumaro couldn't read its record of unfinished moves (" + spoiled->reason +
                               "), so it " +
                               (spoiled->keptAs ? "kept a copy and started a new one."
                                                : "left it untouched and won't keep a new one until it's "
                                                  "restarted.");
        // Like a spoiled state file, it stays on the board and in the tray until it has been seen.
        alert(Alert{.title = spoiled->keptAs ? "Unfinished Moves Set Aside" : "Unfinished Moves Unreadable",
                    .text = sentence});
    }
    return removed;
}

void AppModel::saveFailed(int error) {
    const std::string reason = std::strerror(error);
    log("save failed: " + reason);
    if (saveFailureTold_) return;
    saveFailureTold_ = true;
    say("Lumaro couldn't save its data: " + reason + ". Recent changes may be lost.");
}

void AppModel::saveSucceeded() {
    saveFailureTold_ = false;
}

void AppModel::beginWatching() {
    editState([](LumaroState& state) { state.welcomed = true; });
    setKeepBoardOpen(true);
    save();
    if (hooks_.startWatching) hooks_.startWatching();
}

void AppModel::markWelcomed() {
    editState([](LumaroState& state) { state.welcomed = true; });
    save();
}

} // namespace lumaro
