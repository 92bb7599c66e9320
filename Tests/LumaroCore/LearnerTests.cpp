/*
 * Checks how moving a file into a folder changes the list of routes. The fixture holds that list
 * with the home and watched folders, and its helper passes them to the learner, which edits the
 * list in place and returns an outcome, so the tests look at both. Routes carry over between
 * calls: the first test builds on this, while the table tests empty the list before each case. The
 * last two tests call the learner's series detection and target comparison directly, without any
 * routes.
 */
#include "LumaroCore/Planning/Learner.h"
#include "LumaroCore/Records/LumaroSettings.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace lumaro;
using Outcome = Learner::Outcome;

namespace {

// The two instants differ so that a route stamped with the file's arrival instead of the time of
// learning would be noticed.
const Date kCreated = *Iso8601::parse("2024-01-01T00:00:00Z");
const Date kNow = *Iso8601::parse("2024-05-15T12:00:00Z");

FileFacts fileNamed(const std::string& name, FileKind kind, std::vector<std::string> whereFrom = {}) {
    return FileFacts{.path = "/elsewhere/Downloads/" + name,
                     .fileID = 7,
                     .size = 10,
                     .kind = kind,
                     .whereFrom = std::move(whereFrom),
                     .arrivedAt = kCreated};
}

class Learning : public ::testing::Test {
protected:
    // The list is changed by the call, so a second call in the same test sees what the first one
    // taught.
    Outcome learn(const FileFacts& facts, const std::string& folder) {
        return Learner::learn(facts, folder, routes, kNow, watched, home);
    }

    // The order of these members matters: each initialiser uses the ones above it. Destruction
    // runs the other way, so the environment is restored before the temporary folder goes.
    test::TempDir root;
    std::string home = root.mkdirs("home");
    test::ScopedEnv homeOverride{"LUMARO_HOME", home.c_str()};
    std::vector<std::string> watched{root.mkdirs("home/Downloads"), root.mkdirs("home/Desktop")};
    std::vector<Route> routes;
};

} // namespace

TEST_F(Learning, OutcomesCreateConfirmAndCorrectOneRoute) {
    const FileFacts pdf = fileNamed("paper.PDF", FileKind::document);
    const std::string papers = root.mkdirs("home/Papers");
    const std::string other = root.mkdirs("home/Other");

    const Outcome created = learn(pdf, papers);
    ASSERT_EQ(created.which(), Outcome::Case::created);
    ASSERT_EQ(routes.size(), 1u);
    // The id is copied from the route itself because it is not known beforehand; the other fields
    // are checked. The extension is stored in lower case although the file is paper.PDF.
    const Route expected{.id = routes[0].id,
                         .matcher = Matcher::ext("pdf"),
                         .target = Target::folder(papers),
                         .mode = RouteMode::ask,
                         .uses = 1,
                         .corrections = 0,
                         .createdAt = kNow,
                         .lastUsedAt = kNow,
                         .builtIn = false};
    EXPECT_EQ(routes[0], expected);
    EXPECT_EQ(created, Outcome::created(expected.id));

    // Another spelling of the same folder confirms it.
    EXPECT_EQ(learn(pdf, papers + "/./"), Outcome::confirmed(expected.id));
    EXPECT_EQ(routes[0].uses, 2);

    // A correction takes an automatic route back to asking, but must not switch on one that is
    // off.
    const struct {
        RouteMode before;
        RouteMode after;
    } modes[] = {{RouteMode::automatic, RouteMode::ask},
                 {RouteMode::ask, RouteMode::ask},
                 {RouteMode::off, RouteMode::off}};
    std::int64_t corrections = 0;
    for (const auto& [before, after] : modes) {
        // These values are set so that the resets show: uses must drop from 7 to 1 and the last
        // use must move to the present. Corrections are left alone and add up to 3 over the loop.
        routes[0].mode = before;
        routes[0].uses = 7;
        routes[0].lastUsedAt = kCreated;
        // Switches between the two folders, since going to the current target would confirm the
        // route instead of correcting it.
        const std::string destination = routes[0].target.path() == papers ? other : papers;
        EXPECT_EQ(learn(pdf, destination), Outcome::corrected(expected.id));
        ++corrections;
        ASSERT_EQ(routes.size(), 1u);
        EXPECT_EQ(routes[0].target, Target::folder(destination));
        EXPECT_EQ(routes[0].uses, 1);
        EXPECT_EQ(routes[0].corrections, corrections);
        EXPECT_EQ(routes[0].mode, after) << before.rawValue();
        EXPECT_EQ(routes[0].lastUsedAt, kNow);
        EXPECT_EQ(routes[0].createdAt, kNow);
        EXPECT_EQ(routes[0].matcher, Matcher::ext("pdf"));
    }
}

TEST_F(Learning, MovesIntoTrashWatchedFoldersAndAppDataTeachNothing) {
    root.mkdirs("home/Downloads/Later");
    // Most of these folders are never created, so the verdict has to come from the path. The
    // created outcomes carry an empty id because the real one is not known here; the loop
    // therefore compares only the kind of outcome.
    const std::pair<std::string, Outcome> cases[] = {
        {home + "/.local/share/Trash/files", Outcome::ignored()},
        {root / "drive/.Trash-1000/files", Outcome::ignored()},
        {root / "drive/.Trashes/501", Outcome::ignored()},
        {home + "/Downloads", Outcome::ignored()},
        {home + "/Desktop/", Outcome::ignored()},
        {home + "/Library/Application Support/Tool", Outcome::ignored()},
        {home + "/Documents/Library/Books", Outcome::ignored()},
        {home + "/.config/tool", Outcome::ignored()},
        {home + "/.cache", Outcome::ignored()},
        {home + "/.local/bin", Outcome::ignored()},
        // Learned: a folder inside a watched one, cloud storage kept under Library, a folder that
        // merely begins like an app-data one.
        {home + "/Downloads/Later", Outcome::created({})},
        {home + "/Library/Mobile Documents/com~apple~CloudDocs/Papers", Outcome::created({})},
        {home + "/Library/CloudStorage/Drive-me/Papers", Outcome::created({})},
        {home + "/.configs", Outcome::created({})},
    };
    for (const auto& [folder, expected] : cases) {
        // Without this, the pdf route learned from one folder would be corrected by the next, and
        // the outcome would no longer be "created".
        routes.clear();
        const Outcome outcome = learn(fileNamed("paper.pdf", FileKind::document), folder);
        EXPECT_EQ(outcome.which(), expected.which()) << folder;
        EXPECT_EQ(routes.size(), expected == Outcome::ignored() ? 0u : 1u) << folder;
    }

    // A link to a watched folder is that folder.
    ASSERT_EQ(::symlink((home + "/Desktop").c_str(), (root / "desk").c_str()), 0);
    // The list still holds the route from the last table case, so a link that was not resolved
    // would show up as a correction.
    EXPECT_EQ(learn(fileNamed("paper.pdf", FileKind::document), root / "desk"), Outcome::ignored());
}

TEST_F(Learning, TheDesktopTrashFollowsTheDataFolder) {
    const std::string data = root.mkdirs("xdg-data");
    test::ScopedEnv xdg("XDG_DATA_HOME", data.c_str());
    // The fixture sets this override, which would keep the data folder under home. It has to go
    // for XDG_DATA_HOME to count.
    test::ScopedEnv noOverride("LUMARO_HOME", nullptr);
    EXPECT_EQ(learn(fileNamed("paper.pdf", FileKind::document), data + "/Trash/files"), Outcome::ignored());
    EXPECT_TRUE(routes.empty());
}

TEST_F(Learning, TheRouteIsForTheSeriesThenTheSiteThenScreenshotsThenTheExtension) {
    const std::string show = root.mkdirs("home/Show");
    // A series needs two numbered members, so this folder exists only to make Episode 12 part of
    // one.
    root.mkdirs("home/Show/Episode 11");
    const std::string thumbnails = root.mkdirs("home/Show/Episode 12/Thumbnails");
    const std::string shots = root.mkdirs("home/Pictures/Shots");
    const std::string month = root.mkdirs("home/Pictures/Shots/2024-05");
    const std::string sites = root.mkdirs("home/Sites");
    const std::vector<std::string> site{"https://cdn.example.org/f", "https://www.example.org/page"};

    using Taught = std::pair<Matcher, Target>;
    // Each case drops the clue that won before it. The first file has a site too, but its folder
    // lies in a series, which wins; the target keeps "Thumbnails" as the part below the numbered
    // folder. Next the site beats the screenshot kind. A screenshot put in Shots/2024-05 teaches a
    // monthly target on Shots, while one put in Shots itself teaches that plain folder. README has
    // no extension, so nothing is left to learn from.
    const std::tuple<FileFacts, std::string, std::optional<Taught>> cases[] = {
        {fileNamed("cover.jpg", FileKind::image, site), thumbnails,
         Taught{Matcher::sequence(FileKind::image),
                Target::sequence({.parent = show, .prefix = "Episode ", .suffix = "", .sub = "Thumbnails"})}},
        {fileNamed("Screenshot 1.png", FileKind::screenshot, site), sites,
         Taught{Matcher::host("example.org"), Target::folder(sites)}},
        {fileNamed("Screenshot 1.png", FileKind::screenshot), month,
         Taught{Matcher::screenshot(), Target::monthly(shots)}},
        {fileNamed("Screenshot 1.png", FileKind::screenshot), shots,
         Taught{Matcher::screenshot(), Target::folder(shots)}},
        {fileNamed("song.Mp3", FileKind::audio), sites, Taught{Matcher::ext("mp3"), Target::folder(sites)}},
        {fileNamed("README", FileKind::document), sites, std::nullopt},
    };
    for (const auto& [facts, folder, expected] : cases) {
        routes.clear();
        const Outcome outcome = learn(facts, folder);
        if (!expected) {
            EXPECT_EQ(outcome, Outcome::ignored()) << facts.path;
            EXPECT_TRUE(routes.empty()) << facts.path;
            // An ignored move leaves the list empty, so the checks on its first route below must
            // not run.
            continue;
        }
        ASSERT_EQ(routes.size(), 1u) << facts.path;
        EXPECT_EQ(outcome, Outcome::created(routes[0].id)) << facts.path;
        EXPECT_EQ(routes[0].matcher, expected->first) << facts.path;
        EXPECT_EQ(routes[0].target, expected->second) << facts.path;
    }
}

TEST_F(Learning, AScreenshotMoveConfirmsOrCorrectsTheBuiltInRoute) {
    const std::string shots = root.mkdirs("home/Pictures/Screenshots");
    routes = Route::builtIns(LumaroSettings::defaults(home));
    // A copy is needed because learning edits the list in place.
    const std::vector<Route> before = routes;
    ASSERT_EQ(routes[0].target, Target::monthly(shots));

    // The folder is for April and the present is in May, yet the move confirms the monthly route:
    // the month need not be the current one.
    EXPECT_EQ(learn(fileNamed("Screenshot 1.png", FileKind::screenshot),
                    root.mkdirs("home/Pictures/Screenshots/2024-04")),
              Outcome::confirmed(before[0].id));
    // The parent folder itself is not a month folder, so the built-in route becomes a plain folder
    // route. It is changed in place and keeps its id, its creation time and its built-in mark.
    EXPECT_EQ(learn(fileNamed("Screenshot 2.png", FileKind::screenshot), shots),
              Outcome::corrected(before[0].id));
    ASSERT_EQ(routes.size(), before.size());
    EXPECT_EQ(routes[0].target, Target::folder(shots));
    EXPECT_TRUE(routes[0].builtIn);
    EXPECT_EQ(routes[0].createdAt, before[0].createdAt);
}

TEST(Learner, SequenceTargetLooksAtTheFolderAndTwoAbove) {
    test::TempDir root;
    for (const char* folder :
         {"Show/Episode 11", "Show/Episode 12/a/b/c", "Lone/Episode 12", "Months/2024-04", "Months/2024-05",
          "Bare/11", "Bare/12", "Disc/Disc 1 (A)", "Disc/Disc 2 (A)", "Padded/  07", "Padded/  08"})
        root.mkdirs(folder);
    const std::string show = root / "Show";
    using Sequence = Target::Sequence;
    // The numbered folder may be the one given or up to two levels above it, and what lies below
    // becomes the sub path: "Show/Episode 12/a/b" gives "a/b". The text around the number is split
    // into prefix and suffix, so "Disc 2 (A)" gives "Disc " and " (A)". Month folders and bare
    // numbers do not count as a series, even with a second member beside them.
    const std::pair<std::string, std::optional<Sequence>> cases[] = {
        {"Show/Episode 12", Sequence{show, "Episode ", "", std::nullopt}},
        {"Show/Episode 12/a", Sequence{show, "Episode ", "", "a"}},
        {"Show/Episode 12/a/b", Sequence{show, "Episode ", "", "a/b"}},
        {"Show/Episode 12/a/b/c", std::nullopt}, // three levels above
        {"Lone/Episode 12", std::nullopt},       // no second member
        {"Months/2024-05", std::nullopt},
        {"Bare/12", std::nullopt},
        {"Padded/  08", std::nullopt}, // a prefix of spaces is no prefix
        {"Disc/Disc 2 (A)", Sequence{root / "Disc", "Disc ", " (A)", std::nullopt}},
    };
    for (const auto& [folder, expected] : cases) {
        const auto found = Learner::sequenceTarget(root / folder);
        EXPECT_EQ(found, expected ? std::optional<Target>(Target::sequence(*expected)) : std::nullopt)
            << folder;
    }
    // The root has no folder above it, so the search has to end there without a result.
    EXPECT_EQ(Learner::sequenceTarget("/"), std::nullopt);
}

TEST(Learner, SameDestinationComparesTargetsAsStored) {
    const Target::Sequence series{"/s", "E", "", std::nullopt};
    Target::Sequence withEmptySub = series;
    withEmptySub.sub = "";
    // Paths are compared as text, so "/a" and "/a/" differ. Learning still confirms a folder
    // spelled with "/./", so spellings must be evened out before targets are compared. A missing
    // sub path and an empty one are different as well.
    const std::tuple<Target, Target, bool> cases[] = {
        {Target::folder("/a"), Target::folder("/a"), true},
        {Target::folder("/a"), Target::folder("/a/"), false},
        {Target::folder("/a"), Target::monthly("/a"), false},
        {Target::monthly("/a"), Target::monthly("/a"), true},
        {Target::trash(), Target::trash(), true},
        {Target::sequence(series), Target::sequence(series), true},
        {Target::sequence(series), Target::sequence(withEmptySub), false},
        {Target::sequence(withEmptySub), Target::sequence(withEmptySub), true},
        {Target::sequence(series), Target::sequence({"/s", "E ", "", std::nullopt}), false},
    };
    for (const auto& [a, b, same] : cases) {
        // Both orders are tried, since the answer must not depend on which target comes first.
        EXPECT_EQ(Learner::sameDestination(a, b), same);
        EXPECT_EQ(Learner::sameDestination(b, a), same);
    }
}
