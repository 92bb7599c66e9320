/*
 * Checks the values the model derives from its state for display: groups and counts of departures,
 * searched history, snippets, undo titles, pause state, folders and routes. Each test injects
 * departures or state directly through the test access, then calls the read methods, so most of
 * them involve no file moves. The fixture gives each test a fresh model without a store. Several
 * tests replace the injected state midway to show that the readouts follow it.
 */
#include "LumaroUI/Model/AppModel.h"
#include "Support/ModelKit/ModelKit.h"

#include <gtest/gtest.h>

namespace lumaro {
namespace {

using namespace std::chrono_literals;
using test::AppModelTestAccess;
using test::proposal;
using test::waiting;

// Shares one kit and its model between the helpers. The kit owns the model, and the fixture keeps
// a reference to it.
class Readouts : public testing::Test {
protected:
    // The kit has to be declared before the reference: members are initialised in declaration
    // order, and build() needs a finished kit.
    Readouts() : model(kit.build(test::ModelOptions().noStore())) {}

    // Replaces the whole history rather than adding to it. The records are expected oldest first,
    // the order that the newest-first readouts reverse.
    void setHistory(std::vector<MoveRecord> history) {
        AppModelTestAccess::editState(model, [&](LumaroState& s) { s.history = std::move(history); });
    }
    // Keeps the order of the records, so a comparison of names also checks the sorting.
    std::vector<std::string> names(const std::vector<MoveRecord>& records) {
        std::vector<std::string> found;
        for (const auto& r : records)
            found.push_back(r.name);
        return found;
    }

    test::ModelKit kit;
    AppModel& model;
};

TEST_F(Readouts, GroupsWaitingFilesByGateNewestFirst) {
    Departure a = waiting(1, "a.pdf", proposal("G", "reason of A"));
    Departure b = waiting(2, "b.bin", std::nullopt);
    Departure c = waiting(3, "c.pdf", proposal("G", "reason of C"));
    // An automatic move that has departed and a held file must both be missing from the groups
    // below, although each has a proposal.
    Departure autoMoved = waiting(4, "d.pdf", proposal("G"));
    autoMoved.status = Departure::Status::departed;
    autoMoved.automatic = true;
    Departure held = waiting(5, "e.pdf", proposal("H"));
    held.status = Departure::Status::held;
    Departure byHand = waiting(6, "f.pdf", proposal("Trash"));
    byHand.status = Departure::Status::departed;
    Departure moving = waiting(7, "g.pdf", proposal("Trash"));
    moving.status = Departure::Status::moving;
    // A failure text on a file that is moving makes it possible to tell a count of failures from a
    // count of failed files that still wait.
    moving.failure = "x";
    Departure failed = waiting(8, "h.pdf", std::nullopt);
    failed.failure = "It failed";

    AppModelTestAccess::setDepartures(model, {a, b, c, autoMoved, held});
    const auto groups = model.departureGroups();
    ASSERT_EQ(groups.size(), 2u);
    // The group takes its reason from its newest file, 3, not from file 1, which came first.
    EXPECT_EQ(groups[0], (AppModel::DepartureGroup{"G", "reason of C", {c, a}}));
    EXPECT_EQ(groups[1],
              (AppModel::DepartureGroup{
                  "Unsorted", "No route yet · choose a folder once and Lumaro will remember", {b}}));
    // The order follows the groups and not the bare numbers: G comes first because it holds file
    // 3, and its file 1 then precedes the newer file 2 of the next group.
    EXPECT_EQ(model.departureOrder(), (std::vector<std::uint64_t>{3, 1, 2}));

    AppModelTestAccess::setDepartures(model, {a, byHand, moving, failed});
    // A file moved by hand stays listed after departing, unlike the automatic one above. The
    // groups are Unsorted with 8, Trash with 7 and 6, and G with 1.
    EXPECT_EQ(model.departureOrder(), (std::vector<std::uint64_t>{8, 7, 6, 1}));
    // Files 1 and 8 wait; 7 is moving and 6 has departed.
    EXPECT_EQ(model.boardingCount(), 2);
    EXPECT_EQ(model.movingCount(), 1);
    EXPECT_EQ(model.failedCount(), 1) << "only waiting files count as failed";
    EXPECT_TRUE(model.needsAttention());
    EXPECT_EQ(model.departure(7)->facts.name(), "g.pdf");
    EXPECT_EQ(model.departure(99), nullptr);

    AppModelTestAccess::setDepartures(model, {});
    EXPECT_TRUE(model.departureGroups().empty());
    EXPECT_FALSE(model.needsAttention());
}

TEST_F(Readouts, AFileIsFoundByItsNumberWhateverCameAndWentBeforeIt) {
    Departure moving = waiting(1, "a.pdf", std::nullopt);
    moving.status = Departure::Status::moving;
    Departure moved = waiting(2, "b.pdf", std::nullopt);
    moved.status = Departure::Status::departed;
    // The positions start as 1, 2, 3. The arrivals below change them to 1, 3, 2, 1, so a lookup
    // that relied on stale positions would return the wrong file.
    AppModelTestAccess::setDepartures(model, {moving, moved, waiting(3, "c.pdf", std::nullopt)});
    ASSERT_EQ(model.departure(3)->facts.name(), "c.pdf");

    // Arriving again, a moved file replaces its old departure; one still being moved keeps its place
    // and is the one found.
    model.arrive(waiting(2, "b.pdf", std::nullopt).facts, std::nullopt, true);
    model.arrive(waiting(1, "a.pdf", std::nullopt).facts, std::nullopt, true);
    ASSERT_EQ(model.departures().size(), 4u);
    EXPECT_EQ(model.departure(3)->facts.name(), "c.pdf");
    // Compares addresses: the lookup must return the element in the list itself, now third because
    // the old departure 2 was removed and the new one appended.
    EXPECT_EQ(model.departure(2), &model.departures()[2]);
    EXPECT_EQ(model.departure(2)->status, Departure::Status::boarding);
    EXPECT_EQ(model.departure(1)->status, Departure::Status::moving);
    EXPECT_EQ(model.departure(4), nullptr);
}

TEST_F(Readouts, SearchesTheHistoryNewestFirstByEveryWord) {
    const Date t = kit.time.now();
    // Each record can be matched through another field: this one through its path label, the
    // screenshot through its text. A word of a search may hit one field and the next word another.
    MoveRecord invoice = test::moved("Invoice-March.pdf", t);
    invoice.pathLabel = "Documents › Finance";
    MoveRecord screenshot = test::moved("Screenshot 1.png", t + 1s, "Total due: 42 EUR\nPaid");
    MoveRecord photo = test::moved("Photo.jpg", t + 2s);
    setHistory({invoice, screenshot, photo});

    const struct {
        const char* search;
        std::vector<std::string> found;
    } cases[] = {
        {"", {"Photo.jpg", "Screenshot 1.png", "Invoice-March.pdf"}},
        {"  \t ", {"Photo.jpg", "Screenshot 1.png", "Invoice-March.pdf"}},
        {"  FINANCE   invoice ", {"Invoice-March.pdf"}},
        {"due paid", {"Screenshot 1.png"}},
        {"pdf documents", {"Invoice-March.pdf"}},
        {"png documents", {"Screenshot 1.png"}},
        {"march photo", {}},
    };
    for (const auto& c : cases) {
        // Words are matched without regard to case, and each must be found: “march photo” hits two
        // records with one word each and so finds neither. A search of blanks counts as empty and
        // lists everything.
        model.setSearch(c.search);
        EXPECT_EQ(names(model.searchedHistory()), c.found) << "“" << c.search << "”";
    }
}

TEST_F(Readouts, CutsASnippetAroundTheFirstWordOfTheSearch) {
    // The snippet keeps up to 24 characters before the match and 40 after it. These strings fill
    // both limits exactly, so one character more on either side must turn into an ellipsis.
    const std::string before24(24, 'a');
    const std::string after40(40, 'z');
    const struct {
        const char* name;
        std::string recordName;
        std::optional<std::string> text;
        std::string search;
        // The accented case has 26 bytes before the match but 24 visible characters, since e and
        // its combining accent count as one, so nothing is cut. The result holds the accent in
        // composed form.
        std::optional<std::string> snippet;
    } cases[] = {
        {"24 characters before: no leading ellipsis", "Shot.png", before24 + "KEY" + after40, "key",
         before24 + "KEY" + after40},
        {"25 before: leading ellipsis", "Shot.png", "b" + before24 + "KEY" + after40, "key",
         "…" + before24 + "KEY" + after40},
        {"41 after: trailing ellipsis", "Shot.png", "KEY" + after40 + "!", "key", "KEY" + after40 + "…"},
        {"counted in characters a reader sees", "Shot.png", "e\xCC\x81" + std::string(23, 'a') + "KEY", "key",
         "\xC3\xA9" + std::string(23, 'a') + "KEY"},
        {"line breaks become spaces; the first word only", "Shot.png", "Total due:\n42 EUR", "due nothing",
         "Total due: 42 EUR"},
        {"the name shows the match", "Due.png", "due", "due", std::nullopt},
        {"no text", "Shot.png", std::nullopt, "due", std::nullopt},
        {"no search", "Shot.png", "due", "   ", std::nullopt},
        {"no match", "Shot.png", "due", "owed", std::nullopt},
    };
    for (const auto& c : cases) {
        MoveRecord record = test::moved(c.recordName, kit.time.now(), c.text);
        // The search is set on the model and the record passed in, so the record needs no place in
        // the history.
        model.setSearch(c.search);
        EXPECT_EQ(model.snippet(record), c.snippet) << c.name;
    }
}

TEST_F(Readouts, RecentMovesAndTheUndoTitleSkipWhatWasUndone) {
    const Date t = kit.time.now();
    std::vector<MoveRecord> history;
    for (int i = 0; i < 7; ++i)
        history.push_back(test::moved("f" + std::to_string(i), t + std::chrono::seconds(i)));
    // With f6 undone, the five newest remaining moves are f5 down to f1, and f0 falls off the end.
    // The list is filled up after skipping, not before.
    history.back().undone = true;
    setHistory(history);
    EXPECT_EQ(names(model.recentMoves()), (std::vector<std::string>{"f5", "f4", "f3", "f2", "f1"}));
    EXPECT_EQ(model.undoLastTitle(), "Undo Move of “f5”");

    const Uuid batch = Uuid::random();
    for (int i = 3; i < 7; ++i)
        history[static_cast<std::size_t>(i)].batchID = batch;
    // The batch covers f3 to f6. With f3 undone and f6 restored, three of its moves are left, and
    // the title counts those rather than the size of the batch.
    history[3].undone = true;
    history[6].undone = false;
    setHistory(history);
    EXPECT_EQ(model.undoLastTitle(), "Undo Last 3 Moves");

    for (int i = 4; i < 6; ++i)
        history[static_cast<std::size_t>(i)].undone = true;
    setHistory(history);
    EXPECT_EQ(model.undoLastTitle(), "Undo Move of “f6”") << "a batch with one move left";

    for (auto& r : history)
        r.undone = true;
    setHistory(history);
    EXPECT_FALSE(model.undoLastTitle());
    EXPECT_TRUE(model.recentMoves().empty());
}

TEST_F(Readouts, IsPausedOnlyWhileThePauseEndsStrictlyLater) {
    const struct {
        const char* name;
        std::optional<Duration> until; // from now
        bool until_resumed;
        bool paused;
    } cases[] = {
        {"not paused", std::nullopt, false, false},
        {"ends now", Duration::zero(), false, false},
        {"ended", -1s, false, false},
        {"ends a microsecond later", Duration(1), false, true},
        {"until resumed", std::nullopt, true, true},
    };
    for (const auto& c : cases) {
        // A pause until resumed is stored as an end in the distant future, so one comparison with
        // the clock serves both kinds. An end equal to now already counts as over.
        AppModelTestAccess::editState(model, [&](LumaroState& s) {
            s.settings.pausedUntil = c.until_resumed ? std::optional(distantFuture)
                                     : c.until       ? std::optional(kit.time.now() + *c.until)
                                                     : std::nullopt;
        });
        EXPECT_EQ(model.isPaused(), c.paused) << c.name;
    }
}

TEST_F(Readouts, ArchiveRouteAndPausedFolders) {
    EXPECT_EQ(model.archiveBase(), kit.home / "Archive");
    // The month folder comes from the kit's clock in local time, under the base folder. The
    // default base is Archive in the home folder until the settings name another.
    EXPECT_EQ(model.archiveDirectory(), kit.home / ("Archive/" + formatLocal(kit.time.now(), "yyyy-MM")));
    AppModelTestAccess::editState(model, [&](LumaroState& s) {
        s.settings.archiveFolder = kit.home / "Old";
        s.settings.pausedFolders = {kit.home / "Desktop"};
    });
    EXPECT_EQ(model.archiveBase(), kit.home / "Old");
    EXPECT_EQ(model.pausedFolders(), std::vector<std::string>{kit.home / "Desktop"});

    EXPECT_EQ(model.route(std::nullopt), nullptr);
    EXPECT_EQ(model.route(Uuid::random()), nullptr);
    // The pointer leads to the route inside the model's own list, not to a copy. An absent or
    // unknown id gives null, so callers must check before using it.
    EXPECT_EQ(model.route(model.routes()[2].id), &model.routes()[2]);
}

} // namespace
} // namespace lumaro
