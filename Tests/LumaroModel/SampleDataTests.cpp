/*
 * Pins down the built-in sample data: waiting files, past moves, routes, and the model assembled
 * from them. The first three tests compare the raw lists with fixed expectations by position, so
 * the order of each list is part of what is checked. Times in the samples are relative to the
 * moment of the call, so the tests read the clock around it and check against that instead of
 * fixed dates. The last test builds a whole model and checks that the same counts come through and
 * that search reaches the text of a screenshot.
 */
#include "LumaroCore/Facts/PathLabel.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroUI/Model/AppModel.h"
#include "LumaroUI/Model/SampleData.h"
#include "Support/ModelKit/ModelKit.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace lumaro {
namespace {

using namespace std::chrono_literals;

// The added slash makes this a test for whole folder names: "/h/Music/a.mp3" is under "/h/Music",
// but "/h/Musical/a.mp3" is not, and neither is the folder itself.
bool under(const std::string& path, const std::string& folder) {
    return path.starts_with(folder + "/");
}

TEST(SampleData, SevenFilesWaitInDownloadsInListOrderEachAFixedTimeBeforeTheCall) {
    const struct {
        std::uint64_t id;
        FileKind kind;
        std::chrono::seconds ago;
        // No value at all means the file has no proposal, as for id 7; that differs from "", which
        // still expects one.
        std::optional<std::string> folder; // below the home; "" for the Trash
        bool createsFolder;
    } expected[] = {
        {6, FileKind::installer, 18'000s, "", false},
        {5, FileKind::screenshot, 3'720s, "Pictures/Screenshots/2026-10", false},
        {4, FileKind::video, 780s, "YouTube/Footage", false},
        {3, FileKind::video, 720s, "YouTube/Footage", false},
        {7, FileKind::document, 480s, std::nullopt, false},
        {2, FileKind::image, 120s, "YouTube/Episode 15/Thumbnail", true},
        {1, FileKind::video, 120s, "YouTube/Episode 15/Video", true},
    };
    // The samples are stamped somewhere between these two readings. A file from 780 s ago must
    // therefore have arrived between before - 780 s and after - 780 s, however long the call
    // takes.
    const Date before = now();
    const std::vector<Departure> files = SampleData::departures();
    const Date after = now();
    // Must stop the test on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(files.size(), std::size(expected));
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Departure& d = files[i];
        const auto& e = expected[i];
        SCOPED_TRACE(d.facts.name());
        EXPECT_EQ(d.id(), e.id);
        EXPECT_EQ(d.facts.kind, e.kind);
        EXPECT_EQ(Paths::parent(d.facts.path), SampleData::home + "/Downloads");
        EXPECT_EQ(d.facts.size, 48'000'000);
        EXPECT_GE(d.facts.arrivedAt, before - e.ago);
        EXPECT_LE(d.facts.arrivedAt, after - e.ago);
        EXPECT_EQ(d.status, Departure::Status::boarding);
        EXPECT_FALSE(d.recordID || d.text || d.automatic || d.archived || d.failure || d.progress || d.clash);
        // Both sides have a proposal or neither does. Past the next line e.folder is therefore
        // known to hold a value, which the dereferences below rely on.
        ASSERT_EQ(d.proposal.has_value(), e.folder.has_value());
        if (!d.proposal) continue;
        const Proposal& p = *d.proposal;
        EXPECT_FALSE(p.routeID || p.sequenceKey || p.sequenceNumber);
        EXPECT_EQ(p.createsFolder, e.createsFolder);
        // The Trash proposal is checked by its flag and reason alone; the directory and label
        // checks below are for real folders and are skipped.
        if (e.folder->empty()) {
            EXPECT_TRUE(p.isTrash);
            EXPECT_EQ(p.reason, "Figma is already installed · 412 MB");
            continue;
        }
        EXPECT_EQ(p.directory, SampleData::home + "/" + *e.folder);
        // The labels read as the planner would have written them for this home.
        EXPECT_EQ(p.pathLabel, PathLabel::make(p.directory, SampleData::home));
    }
    // The two clips came from one site, which the route for that site names.
    EXPECT_EQ(files[2].facts.sourceHost(), SampleData::footageSite);
    // Comparing the whole origin, not just the host, ties the second clip to the first, so the
    // host check above covers both.
    EXPECT_EQ(files[3].facts.whereFrom, files[2].facts.whereFrom);
    EXPECT_EQ(files[2].proposal->reason, "From " + SampleData::footageSite + " · 9 times");
    EXPECT_EQ(files[1].proposal->newName, "YouTube Studio — Oct 12 at 13.58.02.png");
}

TEST(SampleData, TheHistoryHoldsSevenMovesOldestFirstTwoAutomaticAndTwoReadScreenshots) {
    const Date before = now();
    const std::vector<MoveRecord> moves = SampleData::history();
    const Date after = now();
    ASSERT_EQ(moves.size(), 7u);
    // The empty braces keep the default ordering while the last argument picks the time to
    // compare; equal times would still count as sorted.
    EXPECT_TRUE(std::ranges::is_sorted(moves, {}, &MoveRecord::at));
    EXPECT_EQ(std::ranges::count_if(moves, &MoveRecord::automatic), 2);
    // Because the list is sorted, bounding its two ends bounds every move: none is older than
    // 180,000 s (50 hours) and none is newer than 5,400 s (90 minutes) before the call.
    EXPECT_GE(moves.front().at, before - 180'000s);
    EXPECT_LE(moves.back().at, after - 5'400s);
    for (const MoveRecord& r : moves) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.from, SampleData::home + "/Downloads/" + r.name);
        EXPECT_EQ(Paths::lastComponent(r.to), r.name);
        // The stored label has to match one made afresh from the destination's parent folder, so
        // changing a sample path means changing its label too.
        EXPECT_EQ(PathLabel::make(Paths::parent(r.to), SampleData::home), r.pathLabel);
        EXPECT_FALSE(r.toTrash || r.undone || r.routeID || r.archived || r.fileID || r.device || r.batchID);
        // Holds in both directions: a screenshot must carry text, and any other kind must not.
        EXPECT_EQ(r.text.has_value(), r.kind == FileKind::screenshot);
        if (r.kind == FileKind::screenshot) {
            EXPECT_EQ(r.gate, "Screenshots");
        }
    }
    EXPECT_NE(moves[0].id, moves[1].id);
    EXPECT_TRUE(under(moves[5].to, SampleData::home + "/YouTube/Music"));
    EXPECT_TRUE(moves[5].name.starts_with("Beats-"));
}

TEST(SampleData, TheRoutesAreSevenOneAutomaticTwoBuiltInOneCorrected) {
    const Date before = now();
    const std::vector<Route> routes = SampleData::routes();
    ASSERT_EQ(routes.size(), 7u);
    EXPECT_EQ(std::ranges::count_if(routes, [](const Route& r) { return r.mode == RouteMode::automatic; }),
              1);
    EXPECT_EQ(std::ranges::count(routes, true, &Route::builtIn), 2);
    // Counts the routes whose corrections equal exactly 1; a route corrected twice would not be
    // counted.
    EXPECT_EQ(std::ranges::count(routes, 1, &Route::corrections), 1);
    for (const Route& r : routes) {
        // Only a lower bound is needed: a route stamped with a fixed past date, not the time of
        // the call, fails here.
        EXPECT_GE(r.createdAt, before);
        EXPECT_FALSE(r.lastUsedAt);
    }
    EXPECT_EQ(routes[2].matcher, Matcher::host(SampleData::footageSite));
    EXPECT_EQ(routes[3].matcher, Matcher::host(SampleData::musicSite));
    EXPECT_EQ(SampleData::musicSite.size(), 10u);
    EXPECT_EQ(routes[0].target.series().sub, "Video");
    EXPECT_EQ(routes[5].target, Target::monthly(SampleData::home + "/Pictures/Screenshots"));
    EXPECT_TRUE(routes[6].target.isTrash());
}

TEST(SampleData, TheModelHoldsTheSamplesWithThreeTagsAndFindsAScreenshotByItsText) {
    test::ensureCoreApplication();
    const std::unique_ptr<AppModel> model = SampleData::model();
    EXPECT_EQ(model->folders().home, SampleData::home);
    EXPECT_EQ(model->departures().size(), 7u);
    EXPECT_EQ(model->boardingCount(), 7);
    EXPECT_EQ(model->tagIDs(), (std::vector<std::uint64_t>{1, 2, 7}));
    EXPECT_EQ(model->history().size(), 7u);
    EXPECT_EQ(model->routes().size(), 7u) << "no built-in route is added beside the samples";
    EXPECT_FALSE(model->needsWelcome());
    EXPECT_EQ(model->departureGroups().size(), 5u);

    // The word is not in the name of the file found below, so a search that looked at names alone
    // would come back without it.
    model->setSearch("declined");
    const std::vector<MoveRecord> found = model->searchedHistory();
    // Has to hold before front() is used, and also shows that the word picks out one move of the
    // seven.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().name, "Chromium — Oct 11 at 18.20.44.png");
    ASSERT_TRUE(model->snippet(found.front()));
}

} // namespace
} // namespace lumaro
