/*
 * Checks how edits to the routes of an AppModel reach the saved state, the files waiting on the
 * board and the settings, and how older files join that board. The fixture builds a model whose
 * state has two learned routes beside those of a fresh one. Waiting files start with a proposal
 * for the gate "Stale", so that gate still being there shows that an edit did not replan them.
 * Folder dialogs are answered through kit.effects, which also records the calls. Looking for a
 * save uses it up, so the order of edits and looks matters within a test.
 */
#include "LumaroCore/Facts/Paths.h"
#include "LumaroUI/Model/AppModel.h"
#include "Support/ModelKit/ModelKit.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace lumaro {
namespace {

using test::AppModelTestAccess;

// Member order matters: pdfs and documents are initialised from kit.home and kit.time, so kit must
// stay declared above them. Both are ready before the constructor body runs, which copies them
// into the state.
class RouteEdits : public testing::Test {
protected:
    // A waiting pdf matches both learned routes. The tests expect pdfs to win while it is present
    // and on, and documents to take over once it is off or forgotten.
    RouteEdits() {
        kit.home.dir().mkdirs("Documents/PDFs");
        kit.home.dir().mkdirs("Documents/Archive");
        LumaroState state = LumaroState::fresh(kit.home.path());
        state.routes.push_back(pdfs);
        state.routes.push_back(documents);
        build(std::move(state));
    }

    // Repoints model, so a test that builds again must not go on using references into the former
    // model.
    void build(LumaroState state) {
        state.welcomed = true;
        model = &kit.build(test::ModelOptions().given(std::move(state)));
    }
    // The route starts at ask and carries a time one day back, so an edit that stamps it with the
    // current time shows up when whole routes are compared.
    Route route(Matcher matcher, Target target) const {
        return Route{Uuid::random(),
                     std::move(matcher),
                     std::move(target),
                     RouteMode::ask,
                     3,
                     0,
                     kit.time.now() - std::chrono::hours(24),
                     std::nullopt,
                     false};
    }
    // The route must exist, because the search result is dereferenced unchecked. The reference
    // points into the model's own list, so callers copy the route or its id before they edit
    // routes.
    const Route& builtIn(Matcher::Case which) const {
        return *std::ranges::find_if(model->routes(),
                                     [&](const Route& r) { return r.builtIn && r.matcher.which() == which; });
    }
    // Each look covers only the time since the look before it. A test that expects no save must
    // therefore first have looked at any earlier one.
    bool saved() { return test::savedSinceLastLook(*model, kit.home); }
    std::string home(std::string_view relative) const { return kit.home / relative; }
    // The path and the file number both come from id: 1 gives Downloads/f1.pdf with number 1.
    // Nothing is written to disk. The kind is set by hand so that the route for documents matches
    // as well as the one for .pdf.
    Departure waitingPdf(std::uint64_t id, Departure::Status status = Departure::Status::boarding) const {
        FileFacts f = test::facts(home("Downloads/f" + std::to_string(id) + ".pdf"), id);
        f.kind = FileKind::document;
        return Departure(f, test::proposal("Stale"), status, std::nullopt, std::nullopt, false);
    }
    // Empty both when the file is not on the board and when it has no proposal; a test that must
    // tell these apart asks the departure itself.
    std::optional<std::string> proposedFolder(std::uint64_t id) const {
        const Departure* d = model->departure(id);
        if (!d || !d->proposal) return std::nullopt;
        return d->proposal->directory;
    }

    test::ModelKit kit;
    AppModel* model = nullptr;
    Route pdfs{route(Matcher::ext("pdf"), Target::folder(home("Documents/PDFs")))};
    Route documents{route(Matcher::kind(FileKind::document), Target::folder(home("Documents")))};
};

TEST_F(RouteEdits, CyclingModesSkipsAutomaticForTheTrash) {
    const Uuid trash = builtIn(Matcher::Case::duplicate).id;
    const struct {
        const char* name;
        Uuid id;
        // The modes expected after each call in turn. The last one is ask, which closes the cycle:
        // three steps for a folder route, two for the Trash.
        std::vector<RouteMode> steps;
    } cases[] = {
        {"a folder route", pdfs.id, {RouteMode::automatic, RouteMode::off, RouteMode::ask}},
        {"a route to the Trash", trash, {RouteMode::off, RouteMode::ask}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const RouteMode expected : c.steps) {
            model->cycleMode(c.id);
            EXPECT_EQ(model->route(c.id)->mode, expected);
            EXPECT_TRUE(saved());
        }
    }
    model->cycleMode(Uuid::random());
    // The loop has already looked at its last save, so a save seen here could only come from the
    // unknown id.
    EXPECT_FALSE(saved()) << "an unknown route changes nothing";
}

TEST_F(RouteEdits, SettingAModeReplansWaitingFilesButNeverMakesATrashRouteAutomatic) {
    // File 1 waits and may be replanned; file 2 is already moving and must keep its proposal
    // through all the mode changes below.
    AppModelTestAccess::setDepartures(*model, {waitingPdf(1), waitingPdf(2, Departure::Status::moving)});
    const Route trash = builtIn(Matcher::Case::installedApp);

    model->setMode(trash.id, RouteMode::automatic);
    // Comparing the whole route shows that the refused call left every compared field alone, not
    // just the mode.
    EXPECT_EQ(*model->route(trash.id), trash);
    EXPECT_FALSE(saved());
    EXPECT_EQ(model->departure(1)->proposal->gate, "Stale") << "nothing replanned";

    // pdfs is at ask already, so this changes no mode, yet it replaces the "Stale" proposal of
    // file 1 with a real one.
    model->setMode(pdfs.id, RouteMode::ask);
    EXPECT_TRUE(saved()) << "setting the mode a route has still saves";
    EXPECT_EQ(proposedFolder(1), home("Documents/PDFs"));

    model->setMode(pdfs.id, RouteMode::off);
    EXPECT_EQ(proposedFolder(1), home("Documents")) << "the next route takes over";
    model->setMode(documents.id, RouteMode::off);
    EXPECT_TRUE(model->departure(1)->isUnsorted()) << "no route left: the file waits unsorted";
    EXPECT_EQ(model->departure(1)->status, Departure::Status::boarding);
    EXPECT_EQ(model->departure(2)->proposal->gate, "Stale") << "a file being copied keeps its proposal";
}

TEST_F(RouteEdits, ChangingAGateKeepsTheKindOfTargetAndMovesTheScreenshotFolderOnlyForTheBuiltIn) {
    const std::string archive = home("Documents/Archive");
    Route learnedShots = route(Matcher::screenshot(), Target::monthly(home("Pictures/Mine")));
    LumaroState withLearnedShots = LumaroState::fresh(kit.home.path());
    // Drops the built-in screenshot route so that the learned one is the only match for
    // screenshots. Changing its gate must then leave the screenshotFolder setting alone.
    std::erase_if(withLearnedShots.routes,
                  [](const Route& r) { return r.matcher.which() == Matcher::Case::screenshot; });
    withLearnedShots.routes.push_back(learnedShots);
    withLearnedShots.routes.push_back(route(Matcher::ext("md"), Target::monthly(home("Documents"))));
    withLearnedShots.routes.push_back(pdfs);

    const struct {
        const char* name;
        bool learnedScreenshots;
        // Runs after the case's model is built, because the route has to be read from that model
        // and not from the one before it.
        std::function<Route(const AppModel&)> pick;
        std::string notice;
        bool monthly;
        bool movesScreenshotFolder;
    } cases[] = {
        {"a folder route", false, [&](const AppModel& m) { return *m.route(pdfs.id); },
         "Route updated · .pdf files → Documents › Archive", false, false},
        {"a monthly route", true,
         [](const AppModel& m) {
             return *std::ranges::find_if(m.routes(),
                                          [](const Route& r) { return r.matcher == Matcher::ext("md"); });
         },
         "Route updated · .md files → Documents › Archive › Month", true, false},
        {"the built-in screenshot route", false,
         [&](const AppModel&) { return builtIn(Matcher::Case::screenshot); }, "", true, true},
        {"a learned screenshot route", true, [&](const AppModel& m) { return *m.route(learnedShots.id); }, "",
         true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.learnedScreenshots) {
            build(withLearnedShots);
        } else {
            LumaroState state = LumaroState::fresh(kit.home.path());
            state.routes.push_back(pdfs);
            build(state);
        }
        AppModelTestAccess::setDepartures(*model, {waitingPdf(1)});
        const Route before = c.pick(*model);
        const std::string screenshotFolder = model->settings().screenshotFolder;
        kit.effects.calls.clear();
        // The answer contains a "./" step while the expected target is the plain
        // Documents/Archive, so the chosen path has to be normalised before it is stored.
        kit.effects.chosenFolders = {home("Documents/./Archive")};

        model->changeGate(before.id);

        // The dialog names what the route matches and opens at its current target, hence the text
        // is put together from the route as it was before the change.
        EXPECT_EQ(kit.effects.calls,
                  std::vector<std::string>{"chooseFolder Choose a new gate for " + before.matchLabel() +
                                           " @ " + before.target.path() + " [Choose]"});
        // Starts from a copy of the old route, so a change to anything but the target and the time
        // of last use fails the comparison.
        Route expected = before;
        expected.target = c.monthly ? Target::monthly(archive) : Target::folder(archive);
        expected.lastUsedAt = kit.time.now();
        EXPECT_EQ(*model->route(before.id), expected);
        EXPECT_EQ(model->settings().screenshotFolder, c.movesScreenshotFolder ? archive : screenshotFolder);
        EXPECT_TRUE(saved());
        // An empty notice in the table means the text is not checked for that case, not that no
        // notice appears.
        if (!c.notice.empty()) {
            EXPECT_EQ(model->notice(), c.notice);
        }
        EXPECT_EQ(model->noticeUndo(), std::nullopt);
        if (before.id == pdfs.id) {
            EXPECT_EQ(proposedFolder(1), archive) << "waiting files are replanned";
        }
    }
}

TEST_F(RouteEdits, ChangingAGateToAFolderTheRulesRefuseOrCancellingChangesNothing) {
    const struct {
        std::optional<std::string> chosen;
        std::optional<std::string> notice;
    } cases[] = {
        {home("Downloads"), "Lumaro watches “Downloads”, so it can't also be where files go."},
        {home(""), "Lumaro won't put files loose in your home folder. Pick a folder inside it."},
        {"/usr/share", "“share” is a system folder. Lumaro only files things into your own folders."},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen.value_or("(cancelled)"));
        // A new model per case starts without a notice; otherwise the cancelled case, which
        // expects none, could still see the refusal before it. Carrying the state over keeps the
        // id of pdfs valid.
        build(LumaroState(model->state()));
        kit.effects.chosenFolders = {c.chosen};
        model->changeGate(pdfs.id);
        EXPECT_EQ(*model->route(pdfs.id), pdfs);
        EXPECT_EQ(model->notice(), c.notice);
        EXPECT_FALSE(saved());
    }

    // The cases above went through the dialog, so their recorded calls must go before the check
    // that no dialog opens.
    kit.effects.calls.clear();
    model->changeGate(builtIn(Matcher::Case::duplicate).id);
    model->changeGate(Uuid::random());
    EXPECT_TRUE(kit.effects.calls.empty()) << "no dialog for a route to the Trash or an unknown route";
}

TEST_F(RouteEdits, AGateChangeWhoseRouteWasForgottenDuringTheDialogDoesNothing) {
    Effects effects = kit.effects.effects();
    // Answers at once, from inside changeGate, after removing the route. The change therefore has
    // to look the route up again by id when the answer comes; a pointer kept from before the
    // dialog would no longer be valid.
    effects.chooseFolder = [this](const std::string&, const std::optional<std::string>&, const std::string&,
                                  const Effects::Chosen& done) {
        model->forget(pdfs.id); // the routes list stays usable while the dialog is open
        // Uses up the save made by forget, so the later check sees only what the gate change
        // itself would save.
        saved();
        done(home("Documents/Archive"));
    };
    model->setEffects(effects);

    model->changeGate(pdfs.id);

    EXPECT_EQ(model->route(pdfs.id), nullptr);
    EXPECT_EQ(model->notice(), std::nullopt);
    EXPECT_FALSE(saved());
    // The six routes of the fixture less pdfs; the late answer must not bring it back.
    EXPECT_EQ(model->routes().size(), 5u);
}

// For a built-in route the list keeps its six entries, yet the save and the replanning still
// happen. Forgetting pdfs leaves five, and the waiting pdf falls to the route for documents.
TEST_F(RouteEdits, ForgettingRemovesOnlyLearnedRoutesAndAlwaysReplans) {
    const Route duplicates = builtIn(Matcher::Case::duplicate);
    AppModelTestAccess::setDepartures(*model, {waitingPdf(1)});

    model->forget(duplicates.id);
    EXPECT_EQ(model->routes().size(), 6u);
    EXPECT_TRUE(saved()) << "saved although nothing was removed";
    EXPECT_EQ(proposedFolder(1), home("Documents/PDFs")) << "replanned although nothing was removed";

    model->forget(pdfs.id);
    EXPECT_EQ(model->route(pdfs.id), nullptr);
    EXPECT_EQ(model->routes().size(), 5u);
    EXPECT_EQ(proposedFolder(1), home("Documents"));
}

TEST_F(RouteEdits, ReviewingOlderFilesAddsTheOnesStillThereAndNotYetOnTheBoard) {
    const std::string kept = kit.home.dir().write("Downloads/kept.pdf", "x");
    const std::string shown = kit.home.dir().write("Downloads/shown.pdf", "x");
    FileFacts keptFacts = test::facts(kept, 1);
    keptFacts.kind = FileKind::document;
    AppModelTestAccess::setDepartures(*model, {waitingPdf(2)});
    // Only the first of the three may be added. The second exists on disk but shares number 2 with
    // f2.pdf on the board, so files are matched by number and not by path. The third was never
    // written.
    AppModelTestAccess::setOlderWithIdeas(
        *model, {keptFacts, test::facts(shown, 2), test::facts(home("Downloads/deleted.pdf"), 3)});
    // Starts on another tab with a file focused, so that both the switch to departures and the
    // cleared focus can be seen.
    model->setTab(AppModel::Tab::routes);
    model->setFocused(2);

    model->reviewOlder();

    ASSERT_EQ(model->departures().size(), 2u);
    const Departure& added = model->departures().back();
    EXPECT_EQ(added.facts, keptFacts);
    EXPECT_EQ(added.status, Departure::Status::boarding);
    ASSERT_TRUE(added.proposal);
    EXPECT_EQ(added.proposal->directory, home("Documents/PDFs"));
    EXPECT_EQ(model->departures().front().proposal->gate, "Stale") << "a file on the board is left as it is";
    EXPECT_TRUE(model->olderWithIdeas().empty());
    EXPECT_EQ(model->tab(), AppModel::Tab::departures);
    EXPECT_EQ(model->focused(), std::nullopt);
    EXPECT_TRUE(model->tagIDs().empty());
    EXPECT_FALSE(saved());

    // The list of older files is empty by now, so a repeat adds no duplicate.
    model->reviewOlder();
    EXPECT_EQ(model->departures().size(), 2u);
    EXPECT_EQ(model->tab(), AppModel::Tab::departures);
}

// After Add Folder, or a folder readable again, the scan finds the files already on the board and
// those still settling too; only the others are older files to review.
TEST_F(RouteEdits, OlderFilesToReviewAreOnlyThoseNotWaitingYet) {
    const std::string old = kit.home.dir().write("Downloads/old.pdf", "x");
    const std::string waiting = kit.home.dir().write("Downloads/waiting.pdf", "x");
    const std::string landing = kit.home.dir().write("Downloads/landing.pdf", "x");
    // Read from disk, not made up, so that the scan meets the same file identity as the one on the
    // board.
    const FileFacts waitingFacts = *FileFacts::read(waiting, kit.time.now());
    AppModelTestAccess::setDepartures(
        *model, {Departure(waitingFacts, test::proposal("PDFs"), Departure::Status::boarding, std::nullopt,
                           std::nullopt, false)});
    // Marks landing.pdf as still settling: it is not on the board yet, but it is not an older file
    // either.
    AppModelTestAccess::settler(*model).place(landing, Settler::File(kit.time.now()));

    model->baseline(std::nullopt);
    // The scan's result is there only after the executor has been drained.
    kit.executor.drain();
    std::vector<std::string> older;
    for (const FileFacts& f : model->olderWithIdeas())
        older.push_back(f.path);
    EXPECT_EQ(older, std::vector<std::string>{old});

    model->reviewOlder();
    ASSERT_EQ(model->departures().size(), 2u);
    EXPECT_EQ(model->departures().back().facts.path, old);
}

} // namespace
} // namespace lumaro
