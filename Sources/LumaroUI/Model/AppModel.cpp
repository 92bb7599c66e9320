#include "LumaroUI/Model/AppModel.h"

#include "LumaroCore/Facts/Paths.h"

#include <cerrno>
#include <cstring>

namespace lumaro {

namespace {

constexpr std::string_view kJournalName = "inflight.json";
constexpr std::string_view kKeptCopyNotice =
    "Lumaro couldn't read its saved routes, so it kept a copy and started fresh.";
constexpr std::string_view kProtectedNotice = "Lumaro couldn't read its saved routes. It left them untouched "
                                              "and won't save changes until it's restarted.";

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
      installedScannedAt_(clock_.now()) {
    qRegisterMetaType<Animation>();
    journal_ = journalFor(std::move(setup.journal), store_.get());
    recognizer_ = std::move(setup.recognizer);

    if (setup.state) {
        state_ = std::move(*setup.state);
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

    if (store_) {
        if (store_->protectsExisting()) {
            say(std::string(kProtectedNotice));
        } else if (store_->recoveredFrom()) {
            say(std::string(kKeptCopyNotice));
        }
        watchStoreWrites();
    }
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
    publish(boardOpen_, open, &AppModel::boardOpenChanged, animation);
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
    publish(tagIDs_, std::move(ids), &AppModel::tagIDsChanged, animation);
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
        store_->save(state_);
    }));
}

void AppModel::handOverQueuedSave() {
    if (!saveTask_.holds()) return;
    saveTask_.cancel();
    store_->save(state_);
}

Date AppModel::resumeTime(Date pointTakenAt) const {
    // The next start catches up the files added strictly after this moment, and the state file keeps
    // whole seconds: a file that arrived just before the save and is still settling would otherwise
    // fall on the wrong side of it and never be offered.
    // An empty file holding a download's name is left out: it may wait for days, and the download
    // renamed over it is a file added anew.
    Date earliest = std::min(pointTakenAt, clock_.now());
    for (const auto& [path, file] : settling_) {
        if (!file.reserved) earliest = std::min(earliest, file.added);
    }
    return std::chrono::floor<std::chrono::seconds>(earliest - std::chrono::seconds(1));
}

void AppModel::watchStoreWrites() {
    // The store reports on its own worker; the model hears of it on the main thread, in order.
    store_->onWriteFailure(
        [mailbox = mailbox_, this](int error) { mailbox->post([this, error] { saveFailed(error); }); });
    store_->onWritten([mailbox = mailbox_, this] { mailbox->post([this] { saveSucceeded(); }); });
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
