/*
 * Checks what happens when settings change: watched and paused folders, the screenshot folder,
 * ignore entries, timed pauses and the full reset. Each test starts from a model built on a fresh
 * state, makes a change through the model's own methods, and then looks at the settings and at
 * what follows from them: waiting files, tags, published changes, log lines and saves. Several
 * tests put files and tags in place directly through the test access, so nothing has to arrive
 * first. Time moves only when a test advances the kit's clock.
 */
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Planning/PlannerNames.h"
#include "LumaroUI/Model/AppModel.h"
#include "Support/ModelKit/ModelKit.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace lumaro {
namespace {

using namespace std::chrono_literals;
using test::AppModelTestAccess;

// Fixture holding the kit, the model under test and a count of changes to the watched folders.
// Tests that need another starting state call rebuild(), after which `model` points at the new
// model.
class Settings : public testing::Test {
protected:
    Settings() { rebuild(LumaroState::fresh(kit.home.path())); }

    // Builds a new model from the given state, already welcomed. The kit stays the same, so its
    // log, clock and files carry over, and tests looping over cases clear the log themselves. The
    // counter is zeroed last, so only changes made by the test count.
    void rebuild(LumaroState state) {
        state.welcomed = true;
        model = &kit.build(test::ModelOptions().given(std::move(state)));
        model->hooks().watchedFoldersChanged = [this] { ++watchedChanges; };
        watchedChanges = 0;
    }
    // Asking uses up the answer: a second call is true only if something was saved in between.
    // Tests therefore also call it to clear away saves from their own preparation.
    bool saved() { return test::savedSinceLastLook(*model, kit.home); }
    std::string home(std::string_view relative) const { return kit.home / relative; }
    // Makes a departure whose proposal is a mere placeholder. Despite the name, it takes any
    // status, so tests also use it for held, moving and departed files.
    Departure waitingAt(const std::string& path, std::uint64_t id,
                        Departure::Status status = Departure::Status::boarding) {
        Departure d(test::facts(path, id), test::proposal("Somewhere"), status, std::nullopt, std::nullopt,
                    false);
        return d;
    }

    test::ModelKit kit;
    AppModel* model = nullptr;
    int watchedChanges = 0;
};

TEST_F(Settings, UpdatePrunesPausedFoldersAndRestartsWatchingWhenTheWatchedListChanges) {
    kit.home.dir().mkdirs("Projects");
    // Link is a second spelling of Projects. Pausing Link means pausing Projects, so it must stay
    // or go with that folder, though the two paths differ as text.
    std::filesystem::create_directory_symlink(home("Projects"), home("Link"));
    const std::string downloads = home("Downloads"), desktop = home("Desktop"), projects = home("Projects");

    // Each case starts with Downloads, Desktop and Projects watched, and with Link and Downloads
    // paused. Dropping Downloads leaves only Link paused; dropping Projects leaves only Downloads,
    // since Link leads to Projects.
    const struct {
        const char* name;
        std::function<void(LumaroSettings&)> edit;
        std::vector<std::string> paused;
        int watchedChanges;
    } cases[] = {
        {"a paused folder no longer watched",
         [&](LumaroSettings& s) { std::erase(s.watched, downloads); },
         {home("Link")},
         1},
        {"a folder paused through a link, its real folder no longer watched",
         [&](LumaroSettings& s) { std::erase(s.watched, projects); },
         {downloads},
         1},
        {"an edit of another setting",
         [](LumaroSettings& s) { s.tagSeconds = 5; },
         {home("Link"), downloads},
         0},
        {"the same folders in another order",
         [&](LumaroSettings& s) {
             // Holds the same three folders, yet counts as a change: the order matters for
             // restarting the watch, but not for which folders stay paused.
             s.watched = {projects, desktop, downloads};
         },
         {home("Link"), downloads},
         1},
        {"an edit that changes nothing", [](LumaroSettings&) {}, {home("Link"), downloads}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LumaroState state = LumaroState::fresh(kit.home.path());
        state.settings.watched = {downloads, desktop, projects};
        state.settings.pausedFolders = {home("Link"), downloads};
        rebuild(state);
        // Pretends that missed events are being replayed, so the case can show whether the edit
        // puts an end to it.
        AppModelTestAccess::replaying(*model) = true;
        // The log belongs to the kit and outlives rebuild(), so a line from the case before would
        // otherwise be found again.
        kit.log.lines.clear();

        model->update(c.edit);

        EXPECT_EQ(model->settings().pausedFolders, c.paused);
        EXPECT_EQ(watchedChanges, c.watchedChanges);
        EXPECT_TRUE(saved()) << "every edit saves";
        const bool replayEnded = kit.log.contains(
            "catch-up: event replay stopped by a change of watched folders, using dates instead");
        // The replay ends exactly when the watched list changed; an edit of another setting, or
        // none at all, leaves it running.
        EXPECT_EQ(replayEnded, c.watchedChanges == 1);
        EXPECT_EQ(AppModelTestAccess::replaying(*model), c.watchedChanges == 0);
        std::vector<std::string> scoped = model->scope().watchedFolders();
        std::vector<std::string> expected;
        // The scope holds resolved paths while the settings keep them as given, so the expected
        // ones are resolved first. Both lists are then sorted, because only their contents matter
        // here.
        for (const std::string& folder : model->settings().watched)
            expected.push_back(Paths::canonical(folder));
        std::ranges::sort(scoped);
        std::ranges::sort(expected);
        EXPECT_EQ(scoped, expected);
    }
}

TEST_F(Settings, TheBuiltInScreenshotRouteFollowsANewScreenshotFolderOnlyFromTheOldOne) {
    const std::string before = home("Pictures/Screenshots");
    const std::string after = home("Pictures/Shots");
    // The clock is not moved in this test, so this month stays valid for every case.
    const std::string month = Planner::monthFolder(kit.time.now());
    // The first value meets all three conditions for following: built in, monthly folders, and
    // below the old screenshot folder. Each of the others breaks exactly one of them, so a failing
    // case points to the condition that was missed.
    enum class Route_ { builtInMonthly, builtInFolder, builtInMonthlyElsewhere, learnedMonthly };
    const struct {
        const char* name;
        Route_ route;
        bool follows;
    } cases[] = {
        {"built in, monthly folders of the old folder", Route_::builtInMonthly, true},
        {"built in, a plain folder", Route_::builtInFolder, false},
        {"built in, monthly folders of another folder", Route_::builtInMonthlyElsewhere, false},
        {"learned, monthly folders of the old folder", Route_::learnedMonthly, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LumaroState state = LumaroState::fresh(kit.home.path());
        state.settings.screenshotFolder = before;
        Route& screenshots = *std::ranges::find_if(
            state.routes, [](const Route& r) { return r.matcher.which() == Matcher::Case::screenshot; });
        if (c.route == Route_::builtInFolder) screenshots.target = Target::folder(before);
        if (c.route == Route_::builtInMonthlyElsewhere)
            screenshots.target = Target::monthly(home("Elsewhere"));
        if (c.route == Route_::learnedMonthly) screenshots.builtIn = false;
        // A copy from before the update, to compare against afterwards; its id is also how the
        // route is found again.
        const Route original = screenshots;
        rebuild(state);
        FileFacts shot = test::facts(home("Desktop/Screenshot 1.png"), 7);
        shot.kind = FileKind::screenshot;
        // The proposal named "Stale" is a marker: if it is still there after the update, the file
        // was not planned again.
        AppModelTestAccess::setDepartures(
            *model, {Departure(shot, test::proposal("Stale"), Departure::Status::boarding, std::nullopt,
                               std::nullopt, false)});

        model->update([&](LumaroSettings& s) { s.screenshotFolder = after; });

        // Looked up by the old id, so a route that was replaced by a new one, and not changed in
        // place, fails here.
        const Route* now = model->route(original.id);
        ASSERT_NE(now, nullptr);
        const std::optional<Proposal>& proposal = model->departures().front().proposal;
        ASSERT_TRUE(proposal);
        if (c.follows) {
            Route expected = original;
            expected.target = Target::monthly(after);
            EXPECT_EQ(*now, expected) << "only the target changes";
            // For a route that follows, the file must now go to the current month's folder inside
            // the new screenshot folder, not directly into that folder.
            EXPECT_EQ(proposal->directory, Paths::appending(after, month))
                << "waiting screenshots are replanned";
        } else {
            EXPECT_EQ(*now, original);
            EXPECT_EQ(proposal->gate, "Stale") << "nothing is replanned";
        }
        // The setting itself changes in every case, whether or not the route follows.
        EXPECT_EQ(model->settings().screenshotFolder, after);
    }
}

TEST_F(Settings, AddIgnoreRefusesWhatCannotBeAnEntryAndAcceptsAnEntryListedInOtherLetterCaseSilently) {
    const struct {
        const char* typed;
        const char* sentence;
    } refusals[] = {
        {"", "Type an extension like .log or a name pattern like invoice-*."},
        {"  \n", "Type an extension like .log or a name pattern like invoice-*."},
        {"logs/old", "Ignore entries are file names, not folders: leave out / and :."},
        {"a:b", "Ignore entries are file names, not folders: leave out / and :."},
        {"*", "That would ignore every file. To stop sorting for a while, use Pause in the tray menu."},
    };
    model->update([](LumaroSettings& s) { s.ignore = {".log"}; });
    // Also uses up this save, so the check further down sees only what the refusals and the
    // repeated entry did.
    ASSERT_TRUE(saved());
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.typed);
        EXPECT_EQ(model->addIgnore(r.typed), std::optional<std::string>(r.sentence));
    }
    // Blanks are trimmed and "*.LOG" is taken as the extension .LOG, which matches the listed .log
    // when case is ignored. No sentence comes back, and the entry keeps its first spelling.
    EXPECT_EQ(model->addIgnore(" *.LOG "), std::nullopt);
    EXPECT_EQ(model->settings().ignore, std::vector<std::string>{".log"});
    EXPECT_FALSE(saved()) << "neither a refusal nor an entry already listed saves";

    // Adding ignores letter case but removing does not, so .LOG leaves .log in place. The call
    // still saves, although nothing was removed.
    model->removeIgnore(".LOG");
    EXPECT_EQ(model->settings().ignore, std::vector<std::string>{".log"}) << "removal compares letter case";
    EXPECT_TRUE(saved());
    // A star followed by an extension is stored in its short form, here .tmp.
    EXPECT_EQ(model->addIgnore("*.tmp"), std::nullopt);
    EXPECT_EQ(model->settings().ignore, (std::vector<std::string>{".log", ".tmp"}));
}

TEST_F(Settings, AnIgnoreEntryTakesOnlyWaitingFilesOffTheBoardAndTheirTags) {
    const std::string downloads = home("Downloads");
    // Four of the five files match the new entry, but only a.log is boarding as well; b.pdf is
    // boarding without matching. So just id 1 may leave, while held, moving and departed files
    // stay.
    AppModelTestAccess::setDepartures(*model,
                                      {waitingAt(downloads + "/a.log", 1), waitingAt(downloads + "/b.pdf", 2),
                                       waitingAt(downloads + "/c.log", 3, Departure::Status::held),
                                       waitingAt(downloads + "/d.log", 4, Departure::Status::moving),
                                       waitingAt(downloads + "/e.log", 5, Departure::Status::departed)});
    // Ids 4 and 5 match the entry too, but their files stay on the board, so their tags must stay
    // as well.
    AppModelTestAccess::setTags(*model, {1, 2, 4, 5});
    model->setSelection({1, 2});
    AppModelTestAccess::setOlderWithIdeas(
        *model, {test::facts(downloads + "/old.log", 10), test::facts(downloads + "/old.pdf", 11)});
    // Drops the changes published while preparing, so the single tag change checked below comes
    // from adding the entry.
    kit.changes->clear();

    // Typed in capitals on purpose: the entry has to match a.log whatever the letter case.
    EXPECT_EQ(model->addIgnore(".LOG"), std::nullopt);

    std::vector<std::uint64_t> left;
    for (const Departure& d : model->departures())
        left.push_back(d.id());
    EXPECT_EQ(left, (std::vector<std::uint64_t>{2, 3, 4, 5}));
    EXPECT_EQ(model->tagIDs(), (std::vector<std::uint64_t>{2, 4, 5}));
    EXPECT_EQ(model->selection(), (std::set<std::uint64_t>{2}));
    // The list of older files is filtered by the same entry: old.log goes and old.pdf stays.
    ASSERT_EQ(model->olderWithIdeas().size(), 1u);
    EXPECT_EQ(model->olderWithIdeas().front().fileID, 11u);
    const auto tagChanges = kit.changes->of("tagIDs");
    ASSERT_EQ(tagChanges.size(), 1u);
    EXPECT_EQ(tagChanges.front().animation, Animation::none()) << "the tags close at once";
    EXPECT_TRUE(std::filesystem::exists(home("Downloads"))) << "nothing on disk is touched";

    // This time the spelling is the same as the one stored, so the entry really goes. The board is
    // not rebuilt from it, and a.log stays away.
    model->removeIgnore(".LOG");
    EXPECT_TRUE(model->settings().ignore.empty());
    EXPECT_EQ(model->departures().size(), 4u) << "dropped files do not come back";
}

TEST_F(Settings, WatchProblemRefusesAppDataAndFoldersLumaroWouldNotFileInto) {
    // Library2 only begins like the refused Library, so comparing bare text prefixes would wrongly
    // refuse it. The name stopwatches is used in three places to show that the location decides,
    // not the name.
    kit.home.dir().mkdirs("stopwatches");
    kit.home.dir().mkdirs(".config/stopwatches");
    kit.home.dir().mkdirs("Library2");
    const std::string appData = "Lumaro can't watch folders where apps keep their data.";
    const struct {
        std::string folder;
        std::optional<std::string> problem;
    } cases[] = {
        {home(".config"), appData},
        {home(".config/stopwatches"), appData},
        {home(".local/share/Trash-like"), appData},
        {home("Library"), appData},
        {home("Library/CloudStorage/Drive"), appData},
        {home("Library2"), std::nullopt},
        {home("stopwatches"), std::nullopt},
        {home("Downloads"), std::nullopt},
        {home("Downloads/../Downloads"), std::nullopt},
        {home(""), "Lumaro won't put files loose in your home folder. Pick a folder inside it."},
        {"/usr/stopwatches",
         "“stopwatches” is a system folder. Lumaro only files things into your own folders."},
        {"/", "Lumaro won't put files at the top of the disk."},
    };
    // The question goes through the model but must change nothing, which the check after the loop
    // confirms.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(model->watchProblem(c.folder), c.problem);
    }
    EXPECT_FALSE(saved());
}

TEST_F(Settings, PausingForAWhileUntilATimeAndUntilResumedRunsOnTheClock) {
    AppModelTestAccess::setDepartures(*model, {waitingAt(home("Downloads/a.pdf"), 1)});
    AppModelTestAccess::setTags(*model, {1});

    model->pause(1h);
    EXPECT_TRUE(model->isPaused());
    // A pause closes the tags but leaves the waiting files on the board.
    EXPECT_TRUE(model->tagIDs().empty());
    EXPECT_EQ(model->departures().size(), 1u) << "the file keeps waiting";
    EXPECT_TRUE(saved());
    // The end does not belong to the pause: one microsecond before the hour it still holds, and at
    // exactly one hour it is over.
    kit.time.advance(1h - 1us);
    EXPECT_TRUE(model->isPaused());
    kit.time.advance(1us);
    EXPECT_FALSE(model->isPaused()) << "a timed pause ends by itself";

    // Until a given time: the menu hands over the span to it.
    const Date evening = kit.time.now() + 5h + 30min;
    // pause() takes a span, not a point in time, and adds it to the clock; as the clock stands
    // still between the two lines, the stored end is exactly `evening`.
    model->pause(evening - kit.time.now());
    EXPECT_EQ(model->settings().pausedUntil, evening);
    // The earlier pause closed the tags, so one is put back by hand. That way the check below can
    // tell that resuming leaves tags alone.
    AppModelTestAccess::setTags(*model, {1});
    model->pause(std::nullopt);
    EXPECT_FALSE(model->isPaused());
    EXPECT_EQ(model->settings().pausedUntil, std::nullopt);
    EXPECT_EQ(model->tagIDs(), std::vector<std::uint64_t>{1}) << "resuming shows no tags and hides none";

    // Toggling goes by whether a pause is in force now. During the ten minutes it resumes; once
    // they have run out, the same call starts a new pause, this time without an end.
    model->pause(10min);
    model->togglePause();
    EXPECT_FALSE(model->isPaused()) << "toggling a timed pause resumes";
    model->pause(10min);
    kit.time.advance(10min);
    model->togglePause();
    EXPECT_EQ(model->settings().pausedUntil, distantFuture) << "after a pause ran out, toggling pauses";
    EXPECT_TRUE(model->tagIDs().empty());
    // A pause without an end is stored as the far future, so even a year later it still holds.
    kit.time.advance(24h * 365);
    EXPECT_TRUE(model->isPaused());
    model->togglePause();
    EXPECT_FALSE(model->isPaused());
    model->pauseUntilResumed();
    EXPECT_EQ(model->settings().pausedUntil, distantFuture);
}

// When a pause until a time runs out, the state is published once at that moment, so the tray, the
// tab and the menu stop saying paused without waiting for another change.
TEST_F(Settings, APauseUntilATimePublishesItsEndOnceWhenItRunsOut) {
    using Pause = std::function<void(AppModel&)>;
    // A later pause, a resume or a reset has to replace the end that was waiting. After one minute
    // and then two, only the two-minute end may be published, not the one at the first minute.
    const struct {
        const char* name;
        // Empty for the case where the pause is already in the state the model is built from, so
        // the end must be awaited without any call to pause().
        Pause pause;
        std::optional<Duration> end; // from the pause; none: no end is published
        bool pausedAfter;            // after three minutes
    } cases[] = {
        {"for a minute", [](AppModel& m) { m.pause(1min); }, 1min, false},
        {"for a minute, then for two", [](AppModel& m) { m.pause(1min), m.pause(2min); }, 2min, false},
        {"saved a minute ahead", nullptr, 1min, false},
        {"for a minute, then resumed", [](AppModel& m) { m.pause(1min), m.pause(std::nullopt); }, std::nullopt,
         false},
        {"for a minute, then until resumed", [](AppModel& m) { m.pause(1min), m.pauseUntilResumed(); },
         std::nullopt, true},
        {"for a minute, then reset", [](AppModel& m) { m.pause(1min), m.resetEverything(); }, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LumaroState state = LumaroState::fresh(kit.home.path());
        if (!c.pause) state.settings.pausedUntil = kit.time.now() + 1min;
        rebuild(std::move(state));
        const Date start = kit.time.now();
        if (c.pause) c.pause(*model);
        // Cleared after the pause was set, so that only what is published from here on is counted.
        kit.changes->clear();
        kit.log.lines.clear();
        const auto published = [&] { return kit.changes->of("state").size(); };

        if (c.end) {
            // One millisecond before the end nothing may have been published yet. In the case of
            // one minute then two, this also shows that the first minute passed without a word.
            kit.time.advanceTo(start + *c.end - 1ms);
            EXPECT_TRUE(model->isPaused());
            EXPECT_EQ(published(), 0u);
            kit.time.advanceTo(start + *c.end);
            EXPECT_FALSE(model->isPaused());
            EXPECT_EQ(published(), 1u) << "at the end";
        }
        // Three minutes lie beyond every end in the table, so an end left over from a replaced
        // pause, or one published twice, would show up here.
        kit.time.advanceTo(start + 3min);
        EXPECT_EQ(model->isPaused(), c.pausedAfter);
        EXPECT_EQ(published(), c.end ? 1u : 0u) << "once";
        // The line is logged only when a pause runs out by itself, not when it is resumed, made
        // endless or reset.
        EXPECT_EQ(kit.log.contains("pause ended"), c.end.has_value());
    }
}

TEST_F(Settings, SingleFoldersPauseOnceWhateverTheSpellingAndCloseOnlyTheirOwnTags) {
    std::filesystem::create_directory_symlink(home("Downloads"), home("DL"));
    kit.home.dir().mkdirs("Downloads/Sub");
    AppModelTestAccess::setDepartures(*model, {waitingAt(home("Downloads/a.pdf"), 1),
                                               waitingAt(home("Downloads/Sub/b.pdf"), 2),
                                               waitingAt(home("Desktop/c.png"), 3)});
    // Id 99 belongs to no file, to show that a tag whose folder cannot be looked up stays open.
    AppModelTestAccess::setTags(*model, {1, 2, 3, 99});

    // Given through the link, but stored as the watched folder's own path. The second call names
    // the same folder directly and must not add it again.
    model->setFolderPaused(home("DL"), true);
    model->setFolderPaused(home("Downloads"), true);
    EXPECT_EQ(model->settings().pausedFolders, std::vector<std::string>{home("Downloads")});
    EXPECT_EQ(model->pausedFolders(), std::vector<std::string>{home("Downloads")});
    // Only tag 1 closes, as a.pdf lies directly in Downloads. The file in Downloads/Sub is not
    // counted as part of the paused folder.
    EXPECT_EQ(model->tagIDs(), (std::vector<std::uint64_t>{2, 3, 99}))
        << "files in sub-folders, elsewhere and ids without a file keep their tags";
    EXPECT_EQ(model->departures().size(), 3u);

    // Resuming through the link has to find the entry stored under the real path.
    model->setFolderPaused(home("DL"), false);
    EXPECT_TRUE(model->settings().pausedFolders.empty());
    EXPECT_EQ(model->tagIDs(), (std::vector<std::uint64_t>{2, 3, 99})) << "resuming shows no tags";

    model->setFolderPaused(home("Documents"), true);
    EXPECT_TRUE(model->settings().pausedFolders.empty()) << "a folder not watched is not paused";
    EXPECT_FALSE(model->isPaused());
}

TEST_F(Settings, ResetGoesBackToTheBuiltInRoutesAndKeepsTheWelcome) {
    // Settings, routes, history and held files all differ from a fresh state, so a part the reset
    // forgets would be noticed.
    LumaroState state = LumaroState::fresh(kit.home.path());
    state.settings.tagSeconds = 20;
    state.settings.watched.push_back(home("Documents"));
    state.settings.ignore = {".log"};
    state.routes.push_back(Route{Uuid::random(), Matcher::ext("pdf"), Target::folder(home("Documents")),
                                 RouteMode::automatic, 7, 0, kit.time.now(), std::nullopt, false});
    state.history.push_back(test::moved("a.pdf", kit.time.now()));
    state.held = {42};
    rebuild(state);
    // A copy of an unreadable state file holds user data too, so the reset is expected to delete
    // it along with the rest.
    const std::string backup = kit.home.folders().data + "/state-unreadable-1.json";
    test::writeFile(backup, "{");
    // Left on disk for the scan after the reset, whose log line must count exactly this one file.
    kit.home.dir().write("Downloads/old.pdf", "x");

    Departure copying = waitingAt(home("Downloads/big.iso"), 5, Departure::Status::moving);
    // Registers a run for file 5 so the reset meets a copy under way. The kit's executor holds
    // work back until it is drained, so the run is still counted after the reset.
    model->runner().start(
        MoveRunner::Kind::move, Uuid::random(), 5,
        [](Mover::Context) -> MoveOutcome { return MoveError::sourceMissing("/gone"); },
        [](const MoveRunner::Run&, MoveOutcome) {});
    // Fetched now, because after the reset the runner no longer shows anything for file 5 and the
    // progress could not be reached.
    const auto progress = model->runner().shownAs(5)->progress;
    AppModelTestAccess::setDepartures(*model, {waitingAt(home("Downloads/a.pdf"), 1), copying});
    AppModelTestAccess::setTags(*model, {1});
    // The last route is the learned one for pdf files added above. Both the record of offers made
    // and the open offer refer to it, so neither may outlive it.
    const Uuid offered = model->routes().back().id;
    AppModelTestAccess::offeredAuto(*model).insert(offered);
    AppModelTestAccess::setAutoOffer(*model, offered);
    model->say("Something happened");

    model->resetEverything();

    const LumaroState fresh = LumaroState::fresh(kit.home.path());
    EXPECT_EQ(model->settings(), fresh.settings);
    ASSERT_EQ(model->routes().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        // The fresh state is the yardstick: the same four routes in the same order, without the
        // learned one.
        EXPECT_EQ(model->routes()[i].matcher, fresh.routes[i].matcher);
        EXPECT_EQ(model->routes()[i].target, fresh.routes[i].target);
        EXPECT_TRUE(model->routes()[i].builtIn);
    }
    EXPECT_TRUE(model->history().empty());
    EXPECT_TRUE(model->state().held.empty());
    // The welcome is the one part of the state checked here that survives, so the user is not led
    // through it again.
    EXPECT_TRUE(model->state().welcomed);
    EXPECT_FALSE(model->needsWelcome());
    EXPECT_TRUE(model->departures().empty());
    EXPECT_TRUE(model->tagIDs().empty());
    EXPECT_EQ(model->autoOffer(), std::nullopt);
    EXPECT_TRUE(AppModelTestAccess::offeredAuto(*model).empty());
    EXPECT_EQ(model->notice(), "Something happened") << "the reset says nothing";
    EXPECT_FALSE(std::filesystem::exists(backup));
    // Documents was watched besides the default folders; dropping it changes the list, so watching
    // restarts once.
    EXPECT_EQ(watchedChanges, 1);
    EXPECT_TRUE(saved());
    EXPECT_FALSE(progress->isCancelled()) << "a copy under way runs to its end";
    EXPECT_EQ(model->runner().count(), 1u);
    EXPECT_FALSE(model->runner().shownAs(5)) << "its row is gone";

    ASSERT_EQ(kit.executor.waiting(WorkPriority::utility), 1u) << "a scan of the default folders starts";
    // Runs the waiting scan, which finds old.pdf. Had the learned pdf route survived, that file
    // would have come back with Documents as a suggestion.
    kit.executor.drain();
    ASSERT_EQ(model->olderWithIdeas().size(), 0u) << "no learned route is left to suggest a folder";
    EXPECT_EQ(AppModelTestAccess::known(*model).size(), 1u);
    EXPECT_TRUE(kit.log.contains("baseline: 1 files already here, 0 with suggestions, 0 folders denied"));
}

} // namespace
} // namespace lumaro
