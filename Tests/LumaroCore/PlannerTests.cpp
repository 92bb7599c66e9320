/*
 * Exercises the choice of a destination for a downloaded file, from the file's facts and a list of
 * routes to the finished proposal. The Planning fixture builds a temporary home whose files are
 * real, because several rules look at the disk: for equal contents, for an unpacked folder, or for
 * the last folder of a series. Tests arrange that home, call propose and identify the winning
 * route by its id; some change the shared context between calls. The last tests cover the saved
 * form of a proposal and the size text that appears in reasons.
 */
#include "LumaroCore/Common/ByteCount.h"
#include "LumaroCore/Common/Json.h"
#include "LumaroCore/Planning/Planner.h"
#include "LumaroCore/Rules/Series.h"
#include "Platform/System/Sys.h"
#include "Support/TempDir.h"

#include <cerrno>
#include <gtest/gtest.h>

using namespace lumaro;

namespace {

// Lies in a different month from the arrival date below, so a test can tell which of the two was
// used: monthly folders follow this one and become "2024-05".
const Date kNow = *Iso8601::parse("2024-05-15T12:00:00Z");
const Date kArrived = *Iso8601::parse("2024-03-04T12:00:00Z");

// Every route gets a random id, and the tests compare that id to learn which route won. The use
// count matters for the reason text, where it is shown from two uses on.
Route route(Matcher matcher, Target target, std::int64_t uses = 0, RouteMode mode = RouteMode::ask) {
    return Route{.id = Uuid::random(),
                 .matcher = std::move(matcher),
                 .target = std::move(target),
                 .mode = mode,
                 .uses = uses,
                 .corrections = 0,
                 .createdAt = kNow,
                 .lastUsedAt = std::nullopt,
                 .builtIn = false};
}

// A home folder with Downloads, and the context the model would build for it.
class Planning : public ::testing::Test {
protected:
    // A file written into Downloads (its size is what was written), of the kind given.
    FileFacts download(const std::string& name, FileKind kind, std::string_view contents = "data",
                       std::vector<std::string> whereFrom = {}) const {
        // The file is really written, since the duplicate rule compares contents on disk. Calling
        // this again with the same name writes to the same path, and files from earlier calls stay
        // in Downloads for the rest of the test.
        return FileFacts{.path = root.write("home/Downloads/" + name, contents),
                         .fileID = 1,
                         .size = static_cast<std::int64_t>(contents.size()),
                         .kind = kind,
                         .whereFrom = std::move(whereFrom),
                         .arrivedAt = kArrived};
    }

    // Passes the fixture's context as it is at the time of the call, so a test can change ctx and
    // ask again.
    [[nodiscard]] std::optional<Proposal> propose(const FileFacts& facts,
                                                  const std::vector<Route>& routes) const {
        return lumaro::Planner::propose(facts, routes, ctx);
    }

    // Must stay the first of these three members: they are initialised in order of declaration,
    // home is made inside root, and ctx copies home.
    test::TempDir root;
    std::string home = root.mkdirs("home");
    // Firefox is the one installed application, stored under its normalised name, which is what
    // lets "firefox-126.0.deb" match it.
    PlannerContext ctx{.home = home,
                       .installedApps = InstalledApps({{InstalledApps::normalise("Firefox"), "Firefox"}}),
                       .now = kNow,
                       .reservations = {},
                       .frontmostAppName = std::nullopt,
                       .renameScreenshots = false};
};

} // namespace

TEST_F(Planning, EachRuleGivesItsProposal) {
    // These files set up the matches: an original for the duplicate, a filled folder beside
    // "photos.zip", and a series whose first folder has a video and whose second has none. Papers
    // exists while Music does not, which shows in createsFolder.
    root.write("home/Downloads/Report.pdf", "same bytes");
    root.write("home/Downloads/photos/one.jpg");
    root.mkdirs("home/Shows/Show/Episode 01");
    root.mkdirs("home/Shows/Show/Episode 02");
    root.write("home/Shows/Show/Episode 01/one.mp4");
    root.mkdirs("home/Documents/Papers");

    // The cases refer to these routes by position, so inserting or moving one means renumbering
    // them.
    const std::vector<Route> routes{
        route(Matcher::installedApp(), Target::trash()),
        route(Matcher::duplicate(), Target::trash()),
        route(Matcher::unpackedArchive(), Target::trash()),
        route(Matcher::host("example.com"), Target::folder(home + "/Sites/Example"), 3),
        route(Matcher::sequence(FileKind::video),
              Target::sequence(
                  {.parent = home + "/Shows/Show", .prefix = "Episode ", .suffix = "", .sub = {}})),
        route(Matcher::screenshot(), Target::monthly(home + "/Pictures/Screenshots")),
        route(Matcher::ext("pdf"), Target::folder(home + "/Documents/Papers"), 1),
        route(Matcher::kind(FileKind::audio), Target::folder(home + "/Music"), 2),
    };
    // A proposal for the Trash carries no directory, so the empty string doubles as the mark for
    // it in the cases.
    const std::string trash;
    // The installed-application rule reads only the size it is told.
    const auto sized = [](FileFacts facts, std::int64_t size) {
        // Replaces the size in the facts only; the file on disk keeps its few bytes. This gives
        // "45.2 MB" without writing that much.
        facts.size = size;
        return facts;
    };
    struct Case {
        FileFacts facts;
        // Index into routes of the one expected to win.
        size_t route;
        std::string directory; // empty for the Trash
        // The short name of the destination. It can differ from the last folder: a monthly target
        // shows "Screenshots", not "2024-05".
        std::string gate;
        std::string reason;
        bool createsFolder;
    };
    // Building this array already writes every download, so all of them lie in Downloads before
    // the first proposal is asked for. The host route shows "3 times" and the audio route "2
    // times", while the pdf route with a single use shows no count.
    const Case cases[] = {
        {sized(download("firefox-126.0.deb", FileKind::installer), 45'200'000), 0, trash, "Trash",
         "Firefox is already installed · 45.2 MB", false},
        {download("Report (1).pdf", FileKind::document, "same bytes"), 1, trash, "Trash",
         "Same as Report.pdf, which is still here", false},
        {download("photos.zip", FileKind::archive), 2, trash, "Trash", "Already unpacked into “photos”",
         false},
        {download("data.csv", FileKind::document, "a,b",
                  {"https://cdn.example.com/d.csv", "https://www.example.com/"}),
         3, home + "/Sites/Example", "Example", "From example.com · 3 times", true},
        {download("clip.mp4", FileKind::video), 4, home + "/Shows/Show/Episode 02", "Episode 02",
         "Episode 02 is still missing its video", false},
        {download("Screenshot 2024-03-04 at 12.00.00.png", FileKind::screenshot), 5,
         home + "/Pictures/Screenshots/2024-05", "Screenshots", "Screenshot", true},
        {download("paper.pdf", FileKind::document), 6, home + "/Documents/Papers", "Papers",
         "Where your .pdf files go", false},
        {download("song.flac", FileKind::audio), 7, home + "/Music", "Music",
         "Where your audio files go · 2 times", true},
    };
    for (const Case& c : cases) {
        const auto proposal = propose(c.facts, routes);
        ASSERT_TRUE(proposal) << c.facts.path;
        EXPECT_EQ(proposal->routeID, routes[c.route].id) << c.facts.path;
        EXPECT_EQ(proposal->isTrash, c.directory.empty()) << c.facts.path;
        EXPECT_EQ(proposal->directory, c.directory) << c.facts.path;
        EXPECT_EQ(proposal->gate, c.gate) << c.facts.path;
        EXPECT_EQ(proposal->reason, c.reason) << c.facts.path;
        EXPECT_EQ(proposal->createsFolder, c.createsFolder) << c.facts.path;
        EXPECT_EQ(proposal->newName, std::nullopt) << c.facts.path;
    }
    // With no extension and a kind that no route names, nothing fits, and the answer is an empty
    // optional instead of a fallback folder.
    EXPECT_EQ(propose(download("notes", FileKind::other), routes), std::nullopt);
}

TEST_F(Planning, NoRoutesOrOnlyRoutesSwitchedOffProposeNothing) {
    root.write("home/Downloads/Report.pdf", "same");
    // A true copy with the same bytes, so the duplicate route would win if it were on.
    const FileFacts copy = download("Report (1).pdf", FileKind::document, "same");
    EXPECT_EQ(propose(copy, {}), std::nullopt);

    std::vector<Route> routes{
        route(Matcher::duplicate(), Target::trash(), 0, RouteMode::off),
        route(Matcher::ext("pdf"), Target::folder(home + "/Papers"), 0, RouteMode::off)};
    EXPECT_EQ(propose(copy, routes), std::nullopt);

    // With the Trash route off, the next rule that fits decides.
    routes[1].mode = RouteMode::automatic;
    // The duplicate route is still off. Being switched off must remove a route from the contest,
    // not end the search.
    EXPECT_EQ(propose(copy, routes)->routeID, routes[1].id);
}

TEST_F(Planning, AnInstallerOfAnInstalledApplicationWinsOverItsSiteAndExtensionRoutes) {
    // Listed in the reverse of the expected precedence, so the test fails if the position in the
    // list decides between different kinds of rule.
    const std::vector<Route> routes{
        route(Matcher::ext("deb"), Target::folder(home + "/Installers")),
        route(Matcher::host("mozilla.org"), Target::folder(home + "/Mozilla")),
        route(Matcher::installedApp(), Target::trash()),
    };
    const std::vector<std::string> site{"https://download.mozilla.org/f.deb", "https://www.mozilla.org/"};
    const std::tuple<std::string, std::vector<std::string>, size_t> cases[] = {
        {"firefox-126.0.deb", site, 2},
        {"firefox-126.0.deb", {}, 2},
        {"thunderbird-115.deb", site, 1}, // not installed: the site decides
        {"thunderbird-115.deb", {}, 0},   // then the extension
    };
    for (const auto& [name, whereFrom, expected] : cases) {
        const auto proposal = propose(download(name, FileKind::installer, "x", whereFrom), routes);
        ASSERT_TRUE(proposal) << name;
        EXPECT_EQ(proposal->routeID, routes[expected].id) << name << " " << whereFrom.size();
    }
    // The reason takes its size from the facts, here the 999 characters written, which is one
    // short of the first decimal unit.
    EXPECT_EQ(
        propose(download("firefox-126.0.deb", FileKind::installer, std::string(999, 'x')), routes)->reason,
        "Firefox is already installed · 999 bytes");
}

// A name that looks like a copy only suggests where the original may be; equal bytes decide. When
// they differ, the file falls through to its site route.
TEST_F(Planning, ADuplicateWinsOverItsSiteRouteOnlyWhenTheContentsAgree) {
    const std::vector<std::string> site{"https://example.com/r.pdf"};
    // The second duplicate route must not win: of two routes for the same rule, the earlier one in
    // the list is taken.
    const std::vector<Route> routes{
        route(Matcher::host("example.com"), Target::folder(home + "/Example")),
        route(Matcher::duplicate(), Target::trash()),
        route(Matcher::duplicate(), Target::folder(home + "/Never")),
    };
    root.write("home/Downloads/Report.pdf", "original!");
    // "original!" and "different" are both nine bytes long, so comparing sizes alone would take
    // the fourth row for a duplicate. The fifth row differs in size already.
    const std::tuple<std::string, std::string, bool> cases[] = {
        {"Report (2).pdf", "original!", true},
        {"Report-1.pdf", "original!", true},
        {"Report copy.pdf", "original!", true},
        {"Report (3).pdf", "different", false}, // same size, other bytes
        {"Report (4).pdf", "longer one", false},
    };
    for (const auto& [name, contents, duplicate] : cases) {
        const auto proposal = propose(download(name, FileKind::document, contents, site), routes);
        ASSERT_TRUE(proposal) << name;
        EXPECT_EQ(proposal->routeID, routes[duplicate ? 1 : 0].id) << name;
        EXPECT_EQ(proposal->isTrash, duplicate) << name;
    }
}

// The folder must have the archive's name without its extension and hold something visible. A
// folder with only ".hidden" counts as empty, so "empty.zip" goes to the archive route.
TEST_F(Planning, AnArchiveGoesToTheTrashOnlyBesideAFolderHoldingItsContents) {
    const std::vector<Route> routes{
        route(Matcher::unpackedArchive(), Target::trash()),
        route(Matcher::kind(FileKind::archive), Target::folder(home + "/Archives")),
        route(Matcher::kind(FileKind::document), Target::folder(home + "/Documents"))};
    root.write("home/Downloads/photos/one.jpg");
    root.write("home/Downloads/empty/.hidden");
    // Gives "report.pdf" a filled folder of its own name, to show that the rule is limited to
    // archives.
    root.write("home/Downloads/report/page.txt");

    EXPECT_TRUE(propose(download("photos.zip", FileKind::archive), routes)->isTrash);
    EXPECT_EQ(propose(download("empty.zip", FileKind::archive), routes)->routeID, routes[1].id);
    EXPECT_EQ(propose(download("report.pdf", FileKind::document), routes)->routeID, routes[2].id);
}

TEST_F(Planning, ANumberedSeriesProposesItsLastFolderUntilItHasOneOfTheseThenTheNext) {
    const std::string show = root.mkdirs("home/Shows/Show");
    // The folder name is prefix, number and suffix; an empty sub means that files go straight into
    // the numbered folder.
    const Route series =
        route(Matcher::sequence(FileKind::video),
              Target::sequence({.parent = show, .prefix = "Episode ", .suffix = "", .sub = {}}));
    // Names the series by its parent, prefix and suffix. The proposal carries the same key, and
    // reservations are looked up under it.
    const std::string key = Series::key(show, "Episode ", "");
    const FileFacts clip = download("clip.mkv", FileKind::video);

    // With no numbered folder yet the series starts at 1, and a number without padding is used.
    auto proposal = propose(clip, {series});
    ASSERT_TRUE(proposal);
    EXPECT_EQ(proposal->directory, show + "/Episode 1");
    EXPECT_EQ(proposal->reason, "Starts Episode 1");
    EXPECT_TRUE(proposal->createsFolder);
    EXPECT_EQ(proposal->sequenceKey, key);
    EXPECT_EQ(proposal->sequenceNumber, 1);

    // The series goes on from the highest number, not from the first empty folder, so Episode 3 is
    // passed over even though it holds no video.
    root.mkdirs("home/Shows/Show/Episode 3");
    root.mkdirs("home/Shows/Show/Episode 4");
    // Only a file of the route's kind fills a folder; a text file leaves Episode 4 still waiting
    // for its video.
    root.write("home/Shows/Show/Episode 4/notes.txt");
    proposal = propose(clip, {series});
    EXPECT_EQ(proposal->directory, show + "/Episode 4");
    EXPECT_EQ(proposal->gate, "Episode 4");
    EXPECT_EQ(proposal->reason, "Episode 4 is still missing its video");
    EXPECT_FALSE(proposal->createsFolder);
    EXPECT_EQ(proposal->sequenceNumber, 4);

    // Now the last folder has its video, in another container format than the clip, and the
    // proposal moves on to 5.
    root.write("home/Shows/Show/Episode 4/part one.mp4");
    proposal = propose(clip, {series});
    EXPECT_EQ(proposal->directory, show + "/Episode 5");
    EXPECT_EQ(proposal->reason, "Episode 4 already has a video → new Episode 5");
    EXPECT_TRUE(proposal->createsFolder);
    EXPECT_EQ(proposal->sequenceNumber, 5);

    // A following file of the same batch joins the first one's folder, though that one now holds a
    // video.
    root.mkdirs("home/Shows/Show/Episode 5");
    root.write("home/Shows/Show/Episode 5/clip.mkv");
    // Without this reservation the video in Episode 5 would push the second clip on to Episode 6.
    // The reserved number overrides that check and keeps the batch together.
    ctx.reservations[key] = 5;
    proposal = propose(download("clip two.mkv", FileKind::video), {series});
    EXPECT_EQ(proposal->directory, show + "/Episode 5");
    EXPECT_EQ(proposal->reason, "Arrived with the rest of Episode 5");
    EXPECT_FALSE(proposal->createsFolder);
    EXPECT_EQ(proposal->sequenceNumber, 5);
}

// The new number takes over the width of the existing ones, so 04 is followed by 05. Whether a
// folder is filled is judged in its inner folder, where the file would go.
TEST_F(Planning, ASeriesKeepsItsPaddingAndItsInnerFolder) {
    const std::string show = root.mkdirs("home/Show");
    root.mkdirs("home/Show/Episode 03/Thumbnails");
    root.write("home/Show/Episode 04/Thumbnails/Screenshot 2024-01-01 at 10.00.00.png");
    const Route series =
        route(Matcher::sequence(FileKind::image),
              Target::sequence({.parent = show, .prefix = "Episode ", .suffix = "", .sub = "Thumbnails"}));

    // A screenshot counts as an image, so Episode 04 already has one.
    const auto proposal = propose(download("cover.jpg", FileKind::image), {series});
    ASSERT_TRUE(proposal);
    EXPECT_EQ(proposal->directory, show + "/Episode 05/Thumbnails");
    // The gate names the numbered folder, while the directory and the path label also include the
    // inner one.
    EXPECT_EQ(proposal->gate, "Episode 05");
    EXPECT_EQ(proposal->pathLabel, "Show › Episode 05 › Thumbnails");
    EXPECT_EQ(proposal->reason, "Episode 04 already has a image → new Episode 05");
}

// If the first series route for the kind cannot be used, the second is not tried in its place; the
// search goes on with the other rules, here the extension.
TEST_F(Planning, ASeriesThatCannotBeReadFallsThroughAndOnlyTheFirstSeriesRouteCounts) {
    root.mkdirs("home/Good/Part 1");
    const std::vector<Route> routes{
        route(Matcher::sequence(FileKind::video),
              Target::sequence({.parent = home + "/Missing", .prefix = "Part ", .suffix = "", .sub = {}})),
        route(Matcher::sequence(FileKind::video),
              Target::sequence({.parent = home + "/Good", .prefix = "Part ", .suffix = "", .sub = {}})),
        route(Matcher::ext("mp4"), Target::folder(home + "/Videos")),
    };
    const FileFacts clip = download("clip.mp4", FileKind::video);
    EXPECT_EQ(propose(clip, routes)->routeID, routes[2].id);

    // An unreadable parent is not an empty series to start afresh.
    const std::vector<Route> readable{routes[1], routes[2]};
    // With the unusable route taken out, the other series works. This shows that the first result
    // came from the order of the series routes, not from the Good folder.
    EXPECT_EQ(propose(clip, readable)->routeID, routes[1].id);
    // From here to the end of the test each folder listing fails with EACCES. Reading that as an
    // empty folder would propose Part 1 again, although files may already be there, so the series
    // has to step aside for the extension route.
    sys::ScopedCalls calls;
    calls->listDirectory = [](const char*) -> std::optional<std::vector<std::string>> {
        errno = EACCES;
        return std::nullopt;
    };
    EXPECT_EQ(propose(clip, readable)->routeID, routes[2].id);
}

// The file's side is normalised before the comparison, the route's text is not: the file offers
// "pdf" and "example.com", so routes saved as "PDF" or "sub.example.com" do not match.
TEST_F(Planning, HostAndExtensionRoutesMatchTheExactTextAndTheFirstEqualOneWins) {
    const std::vector<Route> routes{
        route(Matcher::ext("PDF"), Target::folder(home + "/Capitals")),
        route(Matcher::host("sub.example.com"), Target::folder(home + "/Sub")),
        route(Matcher::ext("pdf"), Target::folder(home + "/First")),
        route(Matcher::ext("pdf"), Target::folder(home + "/Second")),
        route(Matcher::host("example.com"), Target::folder(home + "/Example"), 1),
        route(Matcher::kind(FileKind::document), Target::folder(home + "/Documents")),
    };
    EXPECT_EQ(propose(download("Paper.PDF", FileKind::document), routes)->routeID, routes[2].id);
    const auto fromSite =
        propose(download("a.pdf", FileKind::document, "x", {"https://sub.example.com/a.pdf"}), routes);
    // The host route wins over both pdf routes that stand before it in the list.
    EXPECT_EQ(fromSite->routeID, routes[4].id);
    EXPECT_EQ(fromSite->reason, "From example.com");
    // Without an extension only the kind can fit.
    EXPECT_EQ(propose(download("README", FileKind::document), routes)->reason, "Where your documents go");
}

// A new name needs both the setting and a usable application name. If either is missing, the
// proposal still stands, but keeps the file's name and gives the plain reason.
TEST_F(Planning, AScreenshotIsRenamedAfterTheApplicationInFrontWhenAsked) {
    const std::vector<Route> routes{route(Matcher::screenshot(), Target::folder(home + "/Shots"))};
    const FileFacts shot = download("Screenshot 2024-03-04 at 12.00.00.PNG", FileKind::screenshot);
    const std::optional<std::string> firefox = "Firefox";
    // The blank name "  " behaves like no name at all, so the reason must not mention an
    // application either.
    const std::tuple<bool, std::optional<std::string>, std::optional<std::string>, std::string> cases[] = {
        {true, firefox, Planner::screenshotName(shot, firefox), "Screenshot from Firefox"},
        {true, std::nullopt, std::nullopt, "Screenshot"},
        {true, "  ", std::nullopt, "Screenshot"},
        {false, firefox, std::nullopt, "Screenshot"},
    };
    for (const auto& [rename, app, newName, reason] : cases) {
        // Both settings are assigned on each pass, so no row inherits them from the one before.
        ctx.renameScreenshots = rename;
        ctx.frontmostAppName = app;
        const auto proposal = propose(shot, routes);
        ASSERT_TRUE(proposal);
        EXPECT_EQ(proposal->newName, newName) << rename << app.value_or("-");
        EXPECT_EQ(proposal->reason, reason) << rename << app.value_or("-");
    }
    const auto renamed = Planner::screenshotName(shot, firefox);
    ASSERT_TRUE(renamed);
    // Only the two ends are checked, because the time in between depends on the time zone of the
    // machine running the test. The ending also shows that ".PNG" was lowercased.
    EXPECT_TRUE(renamed->starts_with("Firefox — ") && renamed->ends_with(".png")) << *renamed;
}

// Builds a proposal from a route and the context, without a file. A series therefore points to its
// last folder, Episode 08, with no check whether that folder is filled, and to number 1 when it
// has none yet.
TEST_F(Planning, FolderProposalForEveryTarget) {
    root.mkdirs("home/Documents/Finance");
    root.mkdirs("home/Show/Episode 07");
    root.mkdirs("home/Show/Episode 08");
    root.mkdirs("home/Empty");
    struct Case {
        Target target;
        std::string directory;
        std::string gate;
        std::string pathLabel;
        // Judged on the full directory: Episode 08 exists, but its Extras folder does not, so that
        // row expects true.
        bool createsFolder;
    };
    const Case cases[] = {
        {Target::folder(home + "/Documents/Finance"), home + "/Documents/Finance", "Finance",
         "Documents › Finance", false},
        {Target::folder(home + "/Documents/Gone"), home + "/Documents/Gone", "Gone", "Documents › Gone",
         true},
        {Target::monthly(home + "/Pictures/Shots"), home + "/Pictures/Shots/2024-05", "Shots",
         "Pictures › Shots › 2024-05", true},
        {Target::sequence({.parent = home + "/Show", .prefix = "Episode ", .suffix = "", .sub = "Extras"}),
         home + "/Show/Episode 08/Extras", "Episode 08", "Show › Episode 08 › Extras", true},
        {Target::sequence({.parent = home + "/Empty", .prefix = "Disc ", .suffix = " (A)", .sub = {}}),
         home + "/Empty/Disc 1 (A)", "Disc 1 (A)", "Empty › Disc 1 (A)", true},
        {Target::trash(), "", "Trash", "Trash", false},
    };
    for (const Case& c : cases) {
        // The matcher is the same for each target, since folderProposal is expected to follow the
        // target alone.
        const Route r = route(Matcher::kind(FileKind::document), c.target);
        const Proposal p = Planner::folderProposal(r, ctx, "why");
        EXPECT_EQ(p.directory, c.directory);
        EXPECT_EQ(p.isTrash, c.target.isTrash()) << c.directory;
        EXPECT_EQ(p.gate, c.gate) << c.directory;
        EXPECT_EQ(p.pathLabel, c.pathLabel) << c.directory;
        EXPECT_EQ(p.createsFolder, c.createsFolder) << c.directory;
        EXPECT_EQ(p.reason, "why");
        EXPECT_EQ(p.routeID, r.id);
        // Stays absent even for series targets, unlike in a proposal made for a file, so this
        // result cannot be used to reserve a number.
        EXPECT_EQ(p.sequenceKey, std::nullopt);
        EXPECT_EQ(p.sequenceNumber, std::nullopt);
    }
}

TEST(Proposal, SavedFormLeavesOutWhatIsAbsentAndReadsBack) {
    const Uuid id = Uuid::random();
    const Proposal trash = Proposal::trash("Same as a.pdf, which is still here", id);
    // Compared as parsed JSON, so the order of keys does not matter. The absent newName,
    // sequenceKey and sequenceNumber must be missing altogether, not written as null.
    EXPECT_EQ(Json(trash), Json::parse(R"({"createsFolder":false,"directory":"","gate":"Trash","isTrash":true,
        "pathLabel":"Trash","reason":"Same as a.pdf, which is still here","routeID":")" +
                                       id.string() + "\"}"));

    // Sets each optional field as well, so the round trip below covers both the fullest form and,
    // with the Trash proposals, the sparse ones.
    const Proposal full{.directory = "/home/me/Show/Episode 5",
                        .isTrash = false,
                        .gate = "Episode 5",
                        .pathLabel = "Show › Episode 5",
                        .reason = "Starts Episode 5",
                        .routeID = id,
                        .createsFolder = true,
                        .newName = "Firefox — Mar 4 at 12.00.00.png",
                        .sequenceKey = "/home/me/Show|Episode |",
                        .sequenceNumber = 5};
    for (const Proposal& p : {trash, full, Proposal::trash("x", std::nullopt)})
        EXPECT_EQ(Json(p).get<Proposal>(), p);

    Json withExtra = full;
    // Unknown keys are ignored, so a saved proposal with additional fields can still be read.
    withExtra["later"] = 1;
    EXPECT_EQ(withExtra.get<Proposal>(), full);
    // These keys are required, and leaving out any one of them must throw instead of filling in a
    // default.
    for (const char* key : {"directory", "isTrash", "gate", "pathLabel", "reason", "createsFolder"}) {
        Json missing = full;
        missing.erase(key);
        EXPECT_THROW((void)missing.get<Proposal>(), DecodeError) << key;
    }
    Json damaged = full;
    // An optional field may be absent, but if it is present it must have the right type; the text
    // "5" is not accepted as a number.
    damaged["sequenceNumber"] = "5";
    EXPECT_THROW((void)damaged.get<Proposal>(), DecodeError);
}

// Units grow by a factor of 1000, and the value is rounded to one decimal: 1049 gives 1.0 kB and
// 1050 gives 1.1 kB. The unit is chosen after rounding: 999'950 would round to 1000.0 kB, so it
// moves up to 1.0 MB. Whole bytes have no decimal, and a negative size keeps its sign.
TEST(ByteCount, FileSizesInDecimalUnitsWithOneDecimal) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1.0 kB"},
        {1049, "1.0 kB"},
        {1050, "1.1 kB"},
        {45'200'000, "45.2 MB"},
        {999'949, "999.9 kB"},
        {999'950, "1.0 MB"}, // never "1000.0 kB"
        {1'500'000'000, "1.5 GB"},
        {INT64_MAX, "9.2 EB"},
        {-2048, "-2.0 kB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(ByteCount::fileSize(bytes), text) << bytes;
}
