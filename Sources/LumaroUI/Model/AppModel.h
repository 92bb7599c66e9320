#pragma once

#include "LumaroCore/Common/Date.h"
#include "LumaroCore/Common/Uuid.h"
#include "LumaroCore/Facts/FileFacts.h"
#include "LumaroCore/Moving/InflightJournal.h"
#include "LumaroCore/Moving/MoveProgress.h"
#include "LumaroCore/Moving/Mover.h"
#include "LumaroCore/Moving/MoverBatch.h"
#include "LumaroCore/Planning/PlannerContext.h"
#include "LumaroCore/Records/LumaroState.h"
#include "LumaroCore/Records/MoveError.h"
#include "LumaroCore/Records/MoveRecord.h"
#include "LumaroCore/Records/Route.h"
#include "LumaroCore/Records/RouteMode.h"
#include "LumaroCore/Records/Store.h"
#include "LumaroCore/Records/Target.h"
#include "LumaroCore/Rules/InstalledApps.h"
#include "LumaroCore/Text/TextReader.h"
#include "LumaroCore/Watching/FileEvent.h"
#include "LumaroCore/Watching/WatchResume.h"
#include "LumaroCore/Watching/WatchScope.h"
#include "LumaroUI/Model/MoveRunner.h"
#include "LumaroUI/Model/Records/Animation.h"
#include "LumaroUI/Model/Records/CatchUp.h"
#include "LumaroUI/Model/Records/Departure.h"
#include "LumaroUI/Model/Records/Effects.h"
#include "LumaroUI/Model/Records/UndoTarget.h"
#include "LumaroUI/Model/Records/UserFolders.h"
#include "LumaroUI/Model/Seams/Executor.h"
#include "LumaroUI/Model/Seams/Mailbox.h"
#include "LumaroUI/Model/Seams/Scheduler.h"
#include "LumaroUI/Model/EventIntake.h"
#include "LumaroUI/Model/KnownFiles.h"
#include "LumaroUI/Model/Settler.h"
#include "Platform/System/FileStat.h"
#include "LumaroUI/Model/Seams/TimeSource.h"

#include <QObject>
#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace lumaro {

namespace test {
class AppModelTestAccess;
}

// Time, timers and background threads, as the model reaches them. All three outlive the model.
struct ModelSeams {
    const TimeSource& clock;
    Scheduler& scheduler;
    Executor& executor;
};

// What a model starts from.
struct AppModelSetup {
    UserFolders folders;
    std::shared_ptr<Store> store;             // none: nothing is ever saved (demonstration, previews)
    Effects effects = Effects::none();        //
    std::optional<LumaroState> state;         // used instead of loading one
    std::optional<InstalledApps> installed;   // used instead of scanning
    std::shared_ptr<InflightJournal> journal; // none: one beside the state file, else in memory
    TextReader::Recognizer recognizer;        // empty: the system's text recognition
    std::shared_ptr<TextReader> textReader;   // none: a reader with threads of the model's own
    // The store's history is taken in at its first use, or by loadHistory(), rather than at once.
    bool historyLater = false;
};

// How a waiting file is to be moved.
struct MoveRequest {
    std::optional<std::string> folder; // a folder the user chose; absent: the proposal's
    bool announce = false;             // the moved file gets its tag
    bool archiving = false;            // into the archive's month folder; `folder` is not used
    std::optional<Uuid> batch;
    bool keepBoth = false; // a name clash keeps both files whatever the setting
};

// The one object that holds everything the app knows while it runs: the saved state, the files of this
// run, the tags, notices and offers on screen, and the board's selection. Lives on the main thread
// only; every published property has a read accessor and a change signal, carrying the animation the
// views should use, that is emitted when its value changes; `tagIDs` and `boardOpen` announce every
// assignment.
class AppModel final : public QObject {
    Q_OBJECT

public:
    // ---- Board types
    enum class Tab : std::uint8_t { departures, departed, routes };
    static constexpr std::array<Tab, 3> allTabs{Tab::departures, Tab::departed, Tab::routes};
    [[nodiscard]] static std::string_view rawValue(Tab tab);
    // Exactly a case name; anything else (other letter case included) gives nothing.
    [[nodiscard]] static std::optional<Tab> tabFromRawValue(std::string_view rawValue);

    // One section of the board's waiting list.
    struct DepartureGroup {
        std::string id; // the shared gate, or "Unsorted"
        std::optional<std::string> reason;
        std::vector<Departure> items; // newest first

        bool operator==(const DepartureGroup&) const = default;
    };

    // ---- The shell's hooks, assigned after construction
    struct ShellHooks {
        std::function<void(const std::string& line)> log;
        std::function<void()> startWatching;
        std::function<void()> watchedFoldersChanged;
        // The running watcher's resume point at the current time; nothing while no watcher runs.
        std::function<std::optional<WatchResume>()> resumePoint;
    };

    // A series folder number promised to an earlier file.
    struct Reservation {
        std::int64_t number = 0;
        Date at{};
    };

    // What the start-up folder scan found, kept until the replay of missed events has finished.
    struct BaselineScan {
        std::vector<FileFacts> found;
        std::vector<FileFacts> ideas;
        std::map<std::uint64_t, Date> added;
    };

    // Loads the state (unless one is given), adds missing built-in routes, scans the installed
    // applications (unless given), fills the watch scope and says so when the saved state was
    // unreadable. Saves nothing. Main thread.
    AppModel(ModelSeams seams, AppModelSetup setup, QObject* parent = nullptr);
    ~AppModel() override;
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // ---- Published properties
    // The whole state, the history taken in first if it is still to come.
    [[nodiscard]] const LumaroState& state() const;
    [[nodiscard]] const std::vector<Departure>& departures() const { return departures_; }
    [[nodiscard]] const std::vector<std::uint64_t>& tagIDs() const { return tagIDs_; }
    [[nodiscard]] bool boardOpen() const { return boardOpen_; }
    [[nodiscard]] Tab tab() const { return tab_; }
    [[nodiscard]] const std::string& search() const { return search_; }
    [[nodiscard]] const std::set<std::uint64_t>& selection() const { return selection_; }
    [[nodiscard]] std::optional<std::uint64_t> focused() const { return focused_; }
    [[nodiscard]] const std::optional<std::string>& notice() const { return notice_; }
    [[nodiscard]] const std::optional<UndoTarget>& noticeUndo() const { return noticeUndo_; }
    [[nodiscard]] const std::optional<std::string>& learned() const { return learned_; }
    [[nodiscard]] std::optional<Uuid> autoOffer() const { return autoOffer_; }
    [[nodiscard]] const std::vector<FileFacts>& olderWithIdeas() const { return olderWithIdeas_; }
    [[nodiscard]] const std::vector<std::string>& inaccessible() const { return inaccessible_; }
    [[nodiscard]] bool keepBoardOpen() const { return keepBoardOpen_; }
    [[nodiscard]] const std::optional<std::string>& pauseShortcutProblem() const {
        return pauseShortcutProblem_;
    }

    // The properties the views and the shell may set.
    void setBoardOpen(bool open, Animation animation = Animation::none()); // closing clears the focus
    void setTab(Tab tab, Animation animation = Animation::none());         // another tab clears the focus
    void setSearch(std::string text, Animation animation = Animation::none());
    void setSelection(std::set<std::uint64_t> ids, Animation animation = Animation::none());
    void setFocused(std::optional<std::uint64_t> id, Animation animation = Animation::none());
    void setNoticeUndo(std::optional<UndoTarget> target, Animation animation = Animation::none());
    void setKeepBoardOpen(bool keep, Animation animation = Animation::none());
    void setPauseShortcutProblem(std::optional<std::string> problem, Animation animation = Animation::none());

    // ---- Seams the shell assigns
    [[nodiscard]] const Effects& effects() const { return effects_; }
    void setEffects(Effects effects) { effects_ = std::move(effects); }
    [[nodiscard]] ShellHooks& hooks() { return hooks_; }
    [[nodiscard]] const UserFolders& folders() const { return folders_; }
    [[nodiscard]] WatchScope& scope() { return *scope_; }
    [[nodiscard]] const std::shared_ptr<InflightJournal>& journal() const { return journal_; }
    // The copies to another drive under way, moves and undos, shown on the board or not.
    [[nodiscard]] MoveRunner& runner() { return runner_; }
    [[nodiscard]] const MoveRunner& runner() const { return runner_; }
    // At launch, before watching: finishes or undoes what interrupted moves left (the journal's
    // sweep), puts the history entries of moves that finished before a crash into the history, and
    // tells of a crash journal that had to be set aside. Answers how many leftover files it removed.
    // The history is taken in first only when the journal holds finished moves.
    std::ptrdiff_t recoverInterruptedMoves();

    // ---- Saving and the welcome
    // Records the watcher's resume point (unless a catch-up runs), then hands the state to the store at
    // the end of the turn: the state is copied for the store once per turn of the main loop, not once
    // for each of the hundreds of moves a burst of files may finish in one turn. flush() hands it over
    // at once.
    void save();
    // The welcome card's start: welcomed, board kept open, saved, then watching asked for.
    void beginWatching();
    void markWelcomed();

    // ---- Read-outs: computed from the current fields on every call, changing nothing
    [[nodiscard]] const LumaroSettings& settings() const { return state_.settings; }
    [[nodiscard]] const std::vector<Route>& routes() const { return state_.routes; }
    // Taken in first when it is still to come.
    [[nodiscard]] const std::vector<MoveRecord>& history() const;
    // Whether the saved history is in: until then, nothing may read, change or save the state whole.
    [[nodiscard]] bool historyLoaded() const { return !historyToCome_; }
    // Takes the saved history in from the store, waiting for it if it is still being read; then, on
    // the next turn, says what it lacked and announces the state. Nothing once it is in.
    void loadHistory();
    [[nodiscard]] std::vector<Departure> boarding() const;
    [[nodiscard]] std::int64_t boardingCount() const;
    [[nodiscard]] std::int64_t movingCount() const;
    [[nodiscard]] std::int64_t failedCount() const;
    [[nodiscard]] bool needsAttention() const;
    [[nodiscard]] bool needsWelcome() const { return !state_.welcomed; }
    [[nodiscard]] const Departure* departure(std::uint64_t id) const;
    [[nodiscard]] std::vector<DepartureGroup> departureGroups() const;
    // The same groups as positions in `departures`, valid until it changes: a view that keeps its own
    // copy of the list compares it with the model's without copying every file each time.
    struct DepartureGroupIndex {
        std::string id;
        std::optional<std::string> reason;
        std::vector<std::size_t> items;
    };
    [[nodiscard]] std::vector<DepartureGroupIndex> departureGroupIndices() const;
    [[nodiscard]] std::vector<std::uint64_t> departureOrder() const;
    [[nodiscard]] const Route* route(const std::optional<Uuid>& id) const;
    [[nodiscard]] bool isPaused() const;
    [[nodiscard]] std::vector<std::string> pausedFolders() const;
    [[nodiscard]] std::string archiveBase() const;
    [[nodiscard]] std::string archiveDirectory() const;
    [[nodiscard]] std::vector<MoveRecord> searchedHistory() const;
    [[nodiscard]] std::optional<std::string> snippet(const MoveRecord& record) const;
    // These two say nothing while the history is still to come, rather than take it in.
    [[nodiscard]] std::vector<MoveRecord> recentMoves() const;
    [[nodiscard]] std::optional<std::string> undoLastTitle() const;

    // ---- Notices
    // Replaces the notice on screen; it clears itself 5 seconds later, 9 with an undo target.
    void say(std::string text, std::optional<UndoTarget> undo = std::nullopt);

    // A problem with Lumaro's own data that the person has to hear of, however busy the screen is.
    struct Alert {
        std::string title; // a few capitalised words for the tray's status line
        std::string text;  // the whole of it, saying why and what was done, for the board and the log
        bool operator==(const Alert&) const = default;
    };
    // Keeps `alert` on the board (over the welcome card too) and in the tray's status line until the
    // person dismisses it, and tells the shell (`alerted`), which writes it to the log and stderr.
    void alert(Alert alert);
    void dismissAlerts();
    [[nodiscard]] const std::vector<Alert>& alerts() const { return alerts_; }

    // ---- The road of a file: settling, arrival, moving
    // A file that settled (or gave up settling) in a watched folder becomes a waiting file, or moves on
    // its own along an automatic route. `born`: its birth time, when a reading in hand gave one.
    void arrive(const FileFacts& facts, const std::optional<std::string>& frontmostApp, bool settled,
                std::optional<Date> born = std::nullopt);
    // The single way a waiting file leaves: to `folder` (a chosen folder), to the archive's month folder,
    // or to its proposal. Every outcome ends on the departure and in notices.
    void move(std::uint64_t id, const MoveRequest& request = {});
    // Asks a running copy to another drive to stop.
    void cancelMove(std::uint64_t id);

    // ---- Failures, name clashes and holds
    void hold(std::uint64_t id);
    void skipClash(std::uint64_t id);
    void keepBoth(std::uint64_t id);
    void choose(std::uint64_t id);

    // ---- Offers and routes
    void acceptAutoOffer();
    void dismissAutoOffer();
    void setMode(const Uuid& id, RouteMode mode);
    // The long and the short label of where a route sends files.
    [[nodiscard]] std::string targetLabel(const Target& target) const;
    [[nodiscard]] static std::string gateLabel(const Target& target);

    // ---- Tags on screen
    void showTag(std::uint64_t id);
    void expireTag(std::uint64_t id);  // its time ran out
    void dismissTag(std::uint64_t id); // the tag is done with

    // ---- Upkeep, previews and teardown
    // Whether a failure says the system refused access (EPERM, EACCES).
    [[nodiscard]] static bool isPermissionError(const std::error_code& error);
    [[nodiscard]] static bool isPermissionError(const std::exception_ptr& error);
    // What the planner needs besides the file and the routes, as of now.
    [[nodiscard]] PlannerContext context(const std::optional<FileFacts>& facts,
                                         const std::optional<std::string>& front) const;
    // At quit: save with the watcher's resume point, then write at once.
    void rememberWatchPosition();
    // At quit: screenshot readings under way are cancelled and waiting ones dropped, without waiting.
    void stopReadingText() { textReader_->stop(); }
    void flush();
    void loadPreview(std::vector<Departure> departures, std::vector<std::uint64_t> tags,
                     std::vector<MoveRecord> history, std::vector<Route> routes);
    struct PreviewState {
        std::optional<bool> welcomed;
        std::optional<std::vector<std::string>> inaccessible;
        std::optional<std::string> notice;
        std::optional<UndoTarget> undo; // with `notice` only
        std::optional<Uuid> autoOffer;
        std::optional<std::pair<std::uint64_t, std::string>> failure;
    };
    void loadPreviewState(const PreviewState& preview);

    // ---- Settings changes, ignore list, pausing and reset
    // Runs `edit` on the settings, then brings into line what depends on them (paused folders,
    // the built-in screenshot route, ignored waiting files, the watched folders), and saves.
    void update(const std::function<void(LumaroSettings&)>& edit);
    // The sentence that refuses a typed entry; nothing when it was added or is already listed.
    [[nodiscard]] std::optional<std::string> addIgnore(std::string_view typed);
    void removeIgnore(const std::string& entry);
    // Why a folder cannot be watched; nothing when it can. Changes nothing.
    [[nodiscard]] std::optional<std::string> watchProblem(const std::string& folder) const;
    // Pauses for `span` from now and closes every tag; nothing resumes.
    void pause(std::optional<Duration> span);
    void pauseUntilResumed();
    void togglePause();
    void setFolderPaused(const std::string& folder, bool paused);
    // A fresh start that keeps only the welcome done; moves already running finish on their own.
    void resetEverything();

    // ---- Route edits
    void cycleMode(const Uuid& id);
    // Only folder and monthly routes have a folder to change.
    [[nodiscard]] static bool canChangeGate(const Route& route);
    // Asks for the new folder; the change is made once the person has chosen.
    void changeGate(const Uuid& id);
    // Built-in routes are never removed.
    void forget(const Uuid& id);
    // The older files found at start become waiting files.
    void reviewOlder();

    // ---- Route export and import
    struct TransferReport {
        std::string text;
        bool isProblem = false;

        bool operator==(const TransferReport&) const = default;
    };
    // Asks for the file and reports once the person has chosen: nothing when they cancelled.
    using Reported = std::function<void(std::optional<TransferReport> report)>;
    void exportRoutes(Reported done);
    void importRoutes(Reported done);

    // ---- Diagnostics
    // The version people see ("0.1.0 (7)"); the shell sets it from the build before making a model.
    static inline std::string version = "dev";
    // Counts and settings in ten lines, naming no file and no folder but the standard ones.
    [[nodiscard]] std::string diagnostics() const;
    void copyDiagnostics();
    // "Linux " and the running kernel's major.minor.patch.
    [[nodiscard]] static std::string systemLine();
    // The leading "major.minor.patch" of a kernel release ("6.8.0-45-generic" → "6.8.0"), missing
    // parts as 0.
    [[nodiscard]] static std::string kernelVersion(std::string_view release);
    // Whole seconds of a tag duration, whatever number the settings file held.
    [[nodiscard]] static std::int64_t wholeSeconds(double seconds);

Q_SIGNALS:
    void stateChanged(lumaro::Animation animation);
    void departuresChanged(lumaro::Animation animation);
    void tagIDsChanged(lumaro::Animation animation);
    void boardOpenChanged(lumaro::Animation animation);
    void tabChanged(lumaro::Animation animation);
    void searchChanged(lumaro::Animation animation);
    void selectionChanged(lumaro::Animation animation);
    void focusedChanged(lumaro::Animation animation);
    void noticeChanged(lumaro::Animation animation);
    void noticeUndoChanged(lumaro::Animation animation);
    void learnedChanged(lumaro::Animation animation);
    void autoOfferChanged(lumaro::Animation animation);
    void olderWithIdeasChanged(lumaro::Animation animation);
    void inaccessibleChanged(lumaro::Animation animation);
    void keepBoardOpenChanged(lumaro::Animation animation);
    void pauseShortcutProblemChanged(lumaro::Animation animation);
    void alertsChanged(lumaro::Animation animation);
    // Each new alert, once, as it comes; those of the construction came before anyone could listen.
    void alerted(const lumaro::AppModel::Alert& alert);

private:
    friend class test::AppModelTestAccess;

    // ---- Publishing
    template <typename T, typename Signal>
    void publish(T& field, T value, Signal signal, Animation animation) {
        if (field == value) return;
        field = std::move(value);
        Q_EMIT(this->*signal)(animation);
    }
    // Changes the saved state in place and publishes it.
    template <typename Edit>
    void editState(Edit&& edit, Animation animation = Animation::none()) {
        loadHistory();
        edit(state_);
        Q_EMIT stateChanged(animation);
    }
    template <typename Edit>
    void editDepartures(Edit&& edit, Animation animation = Animation::none()) {
        edit(departures_);
        indexDepartures();
        Q_EMIT departuresChanged(animation);
    }
    // Finds each file number's first departure again after the list changed other than at its end.
    void indexDepartures();
    // Appends a new departure, replacing the earlier ones of the same file that are not moving.
    void addDeparture(Departure departure);
    void setTagIDs(std::vector<std::uint64_t> ids, Animation animation = Animation::none());
    void dropUnseenAutomaticMoves();
    void setNotice(std::optional<std::string> text, std::optional<UndoTarget> undo);
    void log(const std::string& line) const;
    // The save waiting for the end of the turn, handed to the store now.
    void handOverQueuedSave();
    // Writes the state now, waiting for it: the journal then lets go of the finished moves it holds.
    void saveAndWait();

    // ---- Background work: `work` runs on the executor, `done` on the main thread, and only while
    // the model still exists.
    template <typename Result, typename Work, typename Done>
    void background(WorkPriority priority, Work work, Done done) {
        executor_.run(
            priority, [mailbox = mailbox_, work = std::move(work), done = std::move(done)]() mutable {
                auto result = std::make_shared<Result>(work());
                mailbox->post([done = std::move(done), result]() mutable { done(std::move(*result)); });
            });
    }

    // ---- The road of a file
    // What one move was asked to do, carried to its end.
    struct MovePlan {
        std::string source;
        bool toTrash = false;
        bool archiving = false;
        std::optional<std::string> redirect;
        std::optional<Proposal> proposal;
        bool announce = false;
        std::optional<Uuid> batch;
        ClashPolicy clashes;
        Uuid recordID = Uuid::random(); // of the history entry the move makes
    };
    // The history entry a move makes, before the mover has said where the file went.
    [[nodiscard]] MoveRecord historyEntry(const MovePlan& plan, const Departure& departure, Date at) const;
    // The final path, or why the move failed.
    using MoveResult = MoveOutcome;

    // Starts settling a new file; `stat` is its reading when the caller took one.
    void settle(const std::string& path, bool missed, std::optional<sys::FileStat> stat = std::nullopt);
    [[nodiscard]] Settler::Hooks settlerHooks();
    // A file done settling arrives now, or in order after the ones already waiting for a turn.
    void fileSettled(const std::string& path);
    // An empty file that an unfinished download in its folder may still be renamed over.
    [[nodiscard]] static bool reservedForDownload(const std::string& path);
    // Files done settling arrive at once while this turn of the main loop has time left, else in
    // later turns, a few milliseconds' worth each: hundreds of files landing together must not hold
    // the main thread for the whole lot.
    [[nodiscard]] bool turnHasTime();
    void arriveReady(const std::string& path);
    void arriveQueued();
    void syncScope();
    void syncScopeNow();
    // The canonical form of a folder and the application in front, each found once per turn of the
    // main loop: thousands of files landing together resolve their folder and ask the desktop once.
    [[nodiscard]] const std::string& canonicalFolder(std::string_view path);
    [[nodiscard]] std::optional<std::string> frontmostApp();
    // The destination folders of this turn's moves within a drive, each opened once: Move All and an
    // automatic route filing many files do not open the same folder again for every file.
    [[nodiscard]] Mover::Batch& foldersThisTurn();
    void forgetAtEndOfTurn();
    void appendTag(std::uint64_t id);
    void refreshInstalledApps();
    void readText(const FileFacts& facts);
    // Starts the next waiting readings while places are free.
    void startTextReads();
    // Where the screenshot with this number is to be read now, and the number it has there.
    struct TextSource {
        std::string path;
        std::uint64_t fileID = 0;
        bool operator==(const TextSource&) const = default;
    };
    [[nodiscard]] std::optional<TextSource> textSource(std::uint64_t id) const;
    void textRead(std::uint64_t id, const TextSource& read, std::optional<std::string> text);
    [[nodiscard]] std::optional<std::string> baseFolder(const MovePlan& plan) const;
    void finishMove(std::uint64_t id, MoveResult result, const MovePlan& plan);
    void setGate(const Uuid& id, const std::string& chosen);
    [[nodiscard]] TransferReport writeRoutes(const std::string& chosen);
    [[nodiscard]] TransferReport readRoutes(const std::string& chosen);
    // A copy whose row the board lost while it ran (a reset): the file moved all the same.
    void finishUnshownMove(MoveResult result, const MovePlan& plan, const Departure& started);
    void appendToHistory(const MoveRecord& record);
    void showProgress(std::uint64_t id, double fraction);
    void fail(std::uint64_t id, const std::string& message);
    void clashed(std::uint64_t id, const std::string& path, const MovePlan& plan);
    void confirm(const std::optional<Uuid>& id);
    void offerAutoIfReady(const Uuid& id);
    // The offer for this route goes, if it shows: it stands only while the route asks.
    void withdrawAutoOffer(const Uuid& id);
    void announceLearned(std::string text);
    void replan();
    // ---- Where a download came from, when the file itself does not say: the browsers' own records,
    // looked at again for a while, since a browser writes its record at the end of a download or
    // later. A site found later works the file's proposal out again.
    struct SiteLookup {
        std::string path;
        Date since{};   // when the file came to be
        Date arrived{}; // the looks are counted from here
        bool settled = false;
        std::size_t looks = 0;
        std::map<std::string, std::string> asked; // database → its signature when asked
    };
    void lookUpSite(const FileFacts& facts, bool settled, std::optional<Date> born);
    void lookUpSitesDue();
    void scheduleSiteLookups();
    void armSiteLookups(Date at);
    void forgetSiteLookup(std::uint64_t id);
    void siteFound(std::uint64_t id, const std::vector<std::string>& whereFrom, bool settled);
    // Edits the first departure with this file number, if any, and publishes the change.
    template <typename Edit>
    bool editDeparture(std::uint64_t id, Edit&& edit, Animation animation = Animation::none()) {
        const auto found = departureIndex_.find(id);
        if (found == departureIndex_.end()) return false;
        Departure& d = departures_[found->second];
        edit(d);
        // An undo may give the file its new number.
        if (d.id() != id) indexDepartures();
        Q_EMIT departuresChanged(animation);
        return true;
    }
    void removeTag(std::uint64_t id, Animation animation = Animation::none());

    // ---- Saving
    void watchStoreWrites();
    void saveFailed(int error);
    void saveSucceeded();
    // The moment a saved resume point may claim: no later than the arrival of any file still
    // settling, so the next start still offers it.
    [[nodiscard]] Date resumeTime(Date pointTakenAt) const;

    // ---- Upkeep
    void pruneMovedByLumaro();
    [[nodiscard]] std::map<std::string, std::int64_t> liveReservations() const;

    // Seams
    const TimeSource& clock_;
    Scheduler& scheduler_;
    Executor& executor_;
    std::shared_ptr<Mailbox> mailbox_;

    // Published. Its history is empty while historyToCome_: read through history() and state(),
    // changed through editState, and saved through save(), which all take it in first.
    LumaroState state_;
    bool historyToCome_ = false;
    ScheduledTask historyTold_;
    std::vector<Departure> departures_; // in the order they were added
    // Every file number that had a departure in this run: most arrivals need not look for an older one.
    std::unordered_set<std::uint64_t> seenDepartures_;
    // Where each file number's first departure is in `departures_`: a file is found without a walk
    // through thousands of others.
    std::unordered_map<std::uint64_t, std::size_t> departureIndex_;
    std::vector<std::uint64_t> tagIDs_; // in the order the tags appeared
    std::unordered_set<std::uint64_t> tagged_; // the same numbers, to ask whether one has a tag
    bool boardOpen_ = false;
    Tab tab_ = Tab::departures;
    std::string search_;
    std::set<std::uint64_t> selection_;
    std::optional<std::uint64_t> focused_;
    std::optional<std::string> notice_;
    std::optional<UndoTarget> noticeUndo_;
    std::optional<std::string> learned_;
    std::optional<Uuid> autoOffer_;
    std::set<Uuid> offeredAuto_; // offered automatic mode in this run
    ScheduledTask learnedTask_;
    std::vector<FileFacts> olderWithIdeas_;
    std::vector<std::string> inaccessible_;
    bool keepBoardOpen_ = false;

    // Desktop and shell
    Effects effects_;
    ShellHooks hooks_;
    UserFolders folders_;
    std::unique_ptr<WatchScope> scope_;
    std::shared_ptr<Store> store_;
    std::shared_ptr<InflightJournal> journal_;
    MoveRunner runner_;
    InstalledApps installed_;
    Date installedScannedAt_{};
    bool scansInstalledApps_ = false;

    // Files of this run
    KnownFiles known_;
    std::map<std::uint64_t, Date> movedByLumaro_; // the model's own moves; their events are ignored a while
    std::map<std::string, Reservation> reservations_; // by series key
    Settler settler_{clock_, scheduler_, settlerHooks()};
    std::unordered_map<std::uint64_t, SiteLookup> siteLookups_;
    std::set<std::pair<Date, std::uint64_t>> siteDue_; // each one's next look, soonest first
    ScheduledTask siteLookupTask_;
    Date siteLookupAt_{}; // when siteLookupTask_ runs
    bool siteLookupRunning_ = false;
    TextReader::Recognizer recognizer_;
    // Screenshots whose text is still to be read, in arrival order, and how many readings run. Each is
    // located and opened only when its reading starts, so that waiting files hold nothing open.
    std::shared_ptr<TextReader> textReader_;
    std::deque<std::uint64_t> textWaiting_;
    int textReading_ = 0;
    ScheduledTask noticeTask_;
    ScheduledTask scopeSync_;
    std::map<std::string, std::string, std::less<>> canonicalThisTurn_;
    std::optional<std::optional<std::string>> frontThisTurn_;
    std::optional<Mover::Batch> foldersThisTurn_;
    std::size_t renamesThisTurn_ = 0;
    ScheduledTask turnExpiry_;
    std::optional<std::chrono::steady_clock::time_point> turnEnds_;
    std::deque<std::string> readyToArrive_;
    ScheduledTask arrivalDrain_;
    ScheduledTask saveTask_;

    // Catch-up
    std::optional<CatchUp> catchUp_;
    bool replaying_ = false;
    ScheduledTask replayTimeout_;
    std::optional<BaselineScan> pendingBaseline_;
    // Files changed since then are not among those already here when the scan ends.
    Date scanSince_{};

    std::optional<std::string> pauseShortcutProblem_;
    std::vector<Alert> alerts_;

    // A failed save is told once, and again only after a save has succeeded since.
    bool saveFailureTold_ = false;

    // ---- Settings changes
    void dropIgnored();
    // Publishes the state once when a pause until a time runs out, so everything that shows it follows.
    void watchPauseEnd();
    ScheduledTask pauseEnd_;

    // ---- Watcher events, the baseline, catch-up and folder access
public:
    // One batch of the watcher's events, in the order reported. A large batch is worked through over
    // several turns of the main loop; later batches wait for it.
    void handle(std::vector<FileEvent> events);
    // Where the watcher hands its batches, from its own thread: through the model's mailbox, dropped
    // once the model is gone.
    [[nodiscard]] std::function<void(std::vector<FileEvent>)> eventSink() { return intake_.sink(); }
    // Registers what the watched folders hold (in the background), and with a catch-up settles the
    // files added since it was taken.
    void baseline(std::optional<CatchUp> catchUp);
    // Publishes the watched folders the system refuses to open; fewer than before start a baseline.
    void checkAccess();
    // Shows the parent of the first unreadable folder in the file manager, where its permissions can
    // be changed.
    void openPrivacySettings();
    // When the file at `path` was put into its folder: the later of birth and change (a rename into a
    // folder changes only the change time).
    [[nodiscard]] static std::optional<Date> addedDate(const std::string& path);
    [[nodiscard]] static Date addedDate(const sys::FileStat& stat);

private:
    // What the batch being handled needs besides its events: the folders as they were when it began.
    struct EventBatch {
        std::set<std::string> watched;  // canonical
        std::set<std::string> replayed; // canonical; empty outside a replay
        std::vector<std::string> gone;  // reported paths no longer on disk, handled after the others
    };
    [[nodiscard]] EventIntake::Hooks intakeHooks();
    void beginBatch(const std::vector<FileEvent>& events);
    // Answers whether a file settling there follows its writer.
    bool handleEvent(EventBatch& batch, const FileEvent& event);
    [[nodiscard]] bool missedDuringReplay(const EventBatch& batch, const FileEvent& event, const std::string& folder,
                                          const sys::FileStat& stat);
    void handleGone(const EventBatch& batch);
    void rescan();
    void refreshPath(std::uint64_t id, const std::string& path);
    void learnManualMove(const FileFacts& facts, const std::string& folder);
    // Moves by hand into one folder are learned from together, a moment after the first of them: a
    // clean-up of many files at once teaches nothing.
    void noteManualMove(const FileFacts& facts, const std::string& folder);
    void learnManualMoves(const std::string& folder);
    void replayLost(std::string_view reason);
    void replayFinished();
    void finishBaseline(BaselineScan scan, std::vector<std::string> denied);

    struct ManualMoves {
        std::vector<FileFacts> files; // in the order they were seen
        ScheduledTask task;
    };
    std::map<std::string, ManualMoves> manualMoves_; // by the canonical folder they went to

    std::optional<EventBatch> activeBatch_;
    EventIntake intake_{scheduler_, mailbox_, intakeHooks()};

    // ---- Many files at once, selection, board keys and undo
public:
    enum class BoardKey : std::uint8_t { up, down, enter, space, escape };

    // Waiting files with a proposal that is not the Trash: the ones moved in bulk.
    [[nodiscard]] std::int64_t movableCount() const;
    [[nodiscard]] std::vector<Departure> selectedDepartures() const; // in the order of `departures`
    [[nodiscard]] std::int64_t selectedMovable() const;
    void moveAll();
    void boardSelected();
    void archiveSelected();
    void keepSelected();
    void archive(std::uint64_t id);

    void toggleSelection(std::uint64_t id);
    // Selects the waiting files of `order` between the lowest selected one and `id`.
    void extendSelection(std::uint64_t id, const std::vector<std::uint64_t>& order);
    void selectAllWaiting();
    void clearSelection();
    // The focused waiting file while the waiting-files tab shows it.
    [[nodiscard]] std::optional<Departure> focusedDeparture() const;
    // True when the key was used.
    bool handleBoardKey(BoardKey key);
    // Where the file lies now: a moved file's destination while its record exists, else its path.
    [[nodiscard]] std::optional<std::string> previewURL(std::uint64_t id) const;
    void quickLook(std::uint64_t id);
    // Puts a held file back to waiting; any other file is left alone.
    void unhold(std::uint64_t id);

    // Moves the file of one history record back (from another drive in the background, with progress).
    void undo(const Uuid& record);
    // Every record of the batch not undone yet, newest first, in one notice.
    void undoBatch(const Uuid& batch);
    // The newest move not undone, with its whole batch while more than one of it is left.
    void undoLast();
    // What the notice offers; the notice then offers Undo no more.
    void undo(const UndoTarget& target);
    // Whether the record's copy back is running now.
    [[nodiscard]] bool isUndoing(const Uuid& record) const { return runner_.undoing(record); }

private:
    void startBatch(const std::vector<std::uint64_t>& ids, bool archiving);
    // Says how a bulk command went once its last file has come to an end.
    void reportBatch(const std::optional<Uuid>& batch);
    bool finishUndo(const Uuid& record, MoveOutcome result, bool quiet);
    // What Undo Last takes back: the newest move neither undone nor being copied back, and how many
    // such moves its batch has.
    struct LastUndo {
        const MoveRecord* record = nullptr;
        std::int64_t batchLeft = 0;
    };
    [[nodiscard]] std::optional<LastUndo> lastUndo() const;
};

} // namespace lumaro
