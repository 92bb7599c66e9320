/*
 * Checks the text report that AppModel::diagnostics() builds from settings, routes, history and
 * departures. One test fills the state with telling names and compares the ten lines, then
 * searches the report for those names; another does the same for a state with its lists emptied
 * and follows the report to the clipboard. Most of the state is given to the model as it is built,
 * while departures and unreadable folders are put in afterwards. The last two tests feed tables of
 * edge cases to the number and version helpers.
 */
#include "LumaroUI/Model/AppModel.h"
#include "Support/ModelKit/ModelKit.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <regex>
#include <sstream>

namespace lumaro {
namespace {

using namespace std::chrono_literals;
using test::AppModelTestAccess;

// A final newline adds no empty line: "a" and "a\n" both give one entry. A test that cares about
// the ending has to check the text itself.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// AppModel::version is shared by the whole process, so the fixture saves it and puts it back. The
// destructor does this even when an ASSERT leaves the test early.
class Diagnostics : public testing::Test {
protected:
    Diagnostics() : savedVersion(AppModel::version) {}
    ~Diagnostics() override { AppModel::version = savedVersion; }

    std::string home(std::string_view relative) const { return kit.home / relative; }
    // The target folder has a telling name on purpose: if the report ever printed a route's
    // target, the search for "Secret" would find it.
    Route route(Matcher matcher, RouteMode mode) const {
        return Route{Uuid::random(),
                     std::move(matcher),
                     Target::folder(home("Documents/Secret Project")),
                     mode,
                     1,
                     0,
                     kit.time.now(),
                     std::nullopt,
                     false};
    }

    test::ModelKit kit;
    std::string savedVersion;
};

TEST_F(Diagnostics, ReportsCountsAndSettingsInTenLinesWithoutNamingFilesOrFolders) {
    AppModel::version = "1.2.3 (45)";
    LumaroState state = LumaroState::fresh(kit.home.path());
    state.welcomed = true;
    LumaroSettings& s = state.settings;
    // Covers the ways a folder is described: Downloads and Desktop are shown below ~, another
    // folder in the home and the home folder itself become "custom folder", and one outside the
    // home becomes "external folder".
    s.watched = {home("Downloads"), home("Desktop"), home("Documents/Secret Project"),
                 "/mnt/Backup Drive/Inbox", kit.home.path()};
    s.screenshotsOnly = {home("Desktop")};
    s.pausedFolders = {home("Downloads")};
    // An hour ahead of the virtual clock, so the pause is still running when the report is made.
    s.pausedUntil = kit.time.now() + 1h;
    s.pauseShortcut = KeyShortcut::board();
    s.tagSeconds = 9.7;
    s.showTags = false;
    s.readScreenshotText = false;
    s.ignore = {".log", "invoice-*"};
    s.clashes = ClashPolicy::ask;
    // The fresh state brings four built-in routes in ask mode. With these four the report counts
    // 8: ask 4 + 2 = 6, auto 1 and off 1.
    state.routes.push_back(route(Matcher::ext("pdf"), RouteMode::automatic));
    state.routes.push_back(route(Matcher::host("secret.example"), RouteMode::off));
    state.routes.push_back(route(Matcher::kind(FileKind::video), RouteMode::ask));
    state.routes.push_back(route(Matcher::sequence(FileKind::image), RouteMode::ask));
    MoveRecord byHand = test::moved("Secret plan.pdf", kit.time.now());
    MoveRecord automatic = test::moved("b.pdf", kit.time.now());
    automatic.automatic = true;
    // Copied from the automatic move, so it counts twice: the three moves give 1 undone and 2
    // automatic.
    MoveRecord undone = automatic;
    undone.undone = true;
    state.history = {byHand, automatic, undone};
    AppModel& model = kit.build(test::ModelOptions().noStore().given(state));

    Departure failed = test::waiting(1, "Secret plan.pdf", std::nullopt);
    // A failure is a text beside the status, not a status of its own; the departure keeps the one
    // test::waiting gave it.
    failed.failure = "It failed";
    Departure moving = test::waiting(2, "c.iso", std::nullopt);
    moving.status = Departure::Status::moving;
    Departure held = test::waiting(3, "d.iso", std::nullopt);
    held.status = Departure::Status::held;
    AppModelTestAccess::setDepartures(model, {failed, test::waiting(4, "e.pdf", std::nullopt), moving, held});
    AppModel::PreviewState preview;
    preview.inaccessible = std::vector<std::string>{home("Documents/Secret Project")};
    model.loadPreviewState(preview);

    const std::string report = model.diagnostics();
    const std::vector<std::string> lines = linesOf(report);
    ASSERT_EQ(lines.size(), 10u) << report;
    // Needs its own check, because linesOf gives the same ten lines with or without a final
    // newline.
    EXPECT_FALSE(report.ends_with('\n'));
    EXPECT_EQ(lines[0], "Lumaro 1.2.3 (45)");
    // The kernel differs between machines, so just the shape is checked: three numbers and nothing
    // after them.
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(Linux \d+\.\d+\.\d+)"))) << lines[1];
    EXPECT_EQ(lines[2], "Watching: ~/Downloads, ~/Desktop, custom folder, external folder, custom folder");
    EXPECT_EQ(lines[3], "Screenshots only: ~/Desktop");
    EXPECT_EQ(lines[4], "Can't read: custom folder");
    EXPECT_EQ(lines[5], "Routes: 8 (ask 6, auto 1, off 1) · duplicate 1, installer 1, kind 1, screenshot 1, "
                        "series 1, site 1, type 1, unpacked 1");
    EXPECT_EQ(lines[6], "History: 3 moves, 1 undone, 2 automatic");
    EXPECT_EQ(lines[7], "Waiting: 2, failed: 1, moving: 1");
    EXPECT_EQ(lines[8],
              "Paused: yes, folders 1 · Pause shortcut: set · Tags: off, 9 s · Rename screenshots: on · "
              "Read screenshot text: off");
    EXPECT_EQ(lines[9], "Ignore list: 2 entries · Name clashes: ask");
    // Each entry was put into the state above, as a folder, file name, route or ignore pattern.
    // The home path is searched for too, since the report must write ~ in its place.
    for (const char* name :
         {"Secret", "secret", "Backup", "Inbox", ".pdf", "invoice", kit.home.path().c_str()})
        EXPECT_EQ(report.find(name), std::string::npos) << name;
}

TEST_F(Diagnostics, AnEmptyStateGivesEmptyListsAndNone) {
    LumaroState state = LumaroState::fresh(kit.home.path());
    state.routes.clear();
    state.settings.watched.clear();
    state.settings.screenshotsOnly.clear();
    // Has a value but appears in neither folder list: both lines stay empty after their colon.
    state.settings.screenshotFolder = home("Pictures/Screenshots");
    AppModel& model = kit.build(test::ModelOptions().noStore().given(state));
    // Clearing the routes before the build is not enough, because the model adds missing built-in
    // routes as it starts. They are removed again here to reach a count of zero.
    AppModelTestAccess::editState(model, [](LumaroState& s) { s.routes.clear(); });

    const std::vector<std::string> lines = linesOf(model.diagnostics());
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "Lumaro " + AppModel::version);
    EXPECT_EQ(lines[2], "Watching: ");
    EXPECT_EQ(lines[3], "Screenshots only: ");
    EXPECT_EQ(lines[4], "Can't read: none");
    EXPECT_EQ(lines[5], "Routes: 0 (ask 0, auto 0, off 0) · ");
    EXPECT_EQ(lines[8],
              "Paused: no, folders 0 · Pause shortcut: none · Tags: on, 9 s · Rename screenshots: on · "
              "Read screenshot text: on");
    EXPECT_EQ(lines[9], "Ignore list: 0 entries · Name clashes: keep both");

    model.copyDiagnostics();
    EXPECT_EQ(kit.effects.clipboard, std::vector<std::string>{model.diagnostics()});
    EXPECT_EQ(model.notice(), "Diagnostics copied. They include counts and settings, no file names.");
    EXPECT_EQ(model.noticeUndo(), std::nullopt);
    // The notice fades by itself, and by five seconds it must be gone.
    kit.time.advance(5s);
    EXPECT_EQ(model.notice(), std::nullopt);
}

// Fractions are cut toward zero, so -3.9 gives -3. Converting a double outside the integer's range
// is undefined in C++, so such values must be clamped first, and NaN becomes 0. The value 2^63 is
// the sharp edge: it is one more than the largest integer, which has no exact double, while -2^63
// is exactly the smallest and 2^62 converts unchanged.
TEST(DiagnosticsNumbers, TagDurationsAreCutToWholeSecondsWithinRange) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    const struct {
        double seconds;
        std::int64_t whole;
    } cases[] = {
        {9.7, 9},
        {9.0, 9},
        {0.4, 0},
        {-0.5, 0},
        {-3.9, -3},
        {inf, max},
        {-inf, min},
        {1e300, max},
        {-1e300, min},
        {std::nan(""), 0},
        {9223372036854775808.0, max},
        {-9223372036854775808.0, min},
        {4611686018427387904.0, 4611686018427387904},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(AppModel::wholeSeconds(c.seconds), c.whole);
    }
}

// Takes up to three leading numbers and fills the missing ones with zero. Reading stops at the
// first part that is not a number, so "6.10-rc3" gives 6.10.0 and not 6.10.3, and a fourth number
// is dropped.
TEST(DiagnosticsNumbers, TheKernelReleaseGivesMajorMinorAndPatch) {
    const struct {
        const char* release;
        const char* version;
    } cases[] = {
        {"6.8.0-45-generic", "6.8.0"},
        {"5.15.153.1-microsoft-standard-WSL2", "5.15.153"},
        {"6.1", "6.1.0"},
        {"6.10-rc3", "6.10.0"},
        {"4", "4.0.0"},
        {"", "0.0.0"},
        {"custom", "0.0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release);
        EXPECT_EQ(AppModel::kernelVersion(c.release), c.version);
    }
}

} // namespace
} // namespace lumaro
