/*
 * Checks the settings object and its small value types: defaults, reading from and writing to
 * JSON, pausing, ignoring, the board position and the keyboard shortcut. One complete JSON text
 * and a matching object built by hand serve as the reference, and the damage table changes one key
 * of that text at a time. Some keys make the whole read fail when their value is bad, while others
 * quietly fall back. The later tests need no file and call the value types directly.
 */
#include "LumaroCore/Common/Json.h"
#include "LumaroCore/Records/LumaroSettings.h"
#include "Support/TempDir.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <unistd.h>

using namespace lumaro;

namespace {

// Settings as an earlier version wrote them, every key present.
constexpr const char* kWritten = R"({
    "watched": ["/home/ada/Downloads", "/home/ada/Desktop", "/media/ada/Card/DCIM"],
    "tagSeconds": 12.5,
    "showTags": false,
    "renameScreenshots": false,
    "screenshotFolder": "/home/ada/Pictures/Shots",
    "announceAutomatic": false,
    "pausedUntil": "2026-03-01T08:30:00Z",
    "screenshotsOnly": ["/home/ada/Desktop"],
    "archiveFolder": "/home/ada/Archive",
    "readScreenshotText": false,
    "ignore": [".log", "invoice-*"],
    "clashes": "ask",
    "pausedFolders": ["/media/ada/Card/DCIM"],
    "pauseShortcut": {"keyCode": 35, "modifiers": 4352, "key": "P"},
    "boardPosition": {"edge": "left", "offset": 0.25},
    "someFutureKey": {"ignored": true}
})";

// The same settings as kWritten, built without the JSON reader so that the two can be compared. A
// value changed in one must be changed in the other, or the round trip and the damage table both
// fail. The shortcut shows how the modifiers add up: control and command together are the 4352 in
// the text.
LumaroSettings writtenSettings() {
    LumaroSettings s;
    s.watched = {"/home/ada/Downloads", "/home/ada/Desktop", "/media/ada/Card/DCIM"};
    s.tagSeconds = 12.5;
    s.showTags = false;
    s.renameScreenshots = false;
    s.screenshotFolder = "/home/ada/Pictures/Shots";
    s.announceAutomatic = false;
    s.pausedUntil = Iso8601::parse("2026-03-01T08:30:00Z");
    s.pausedFolders = {"/media/ada/Card/DCIM"};
    s.pauseShortcut = KeyShortcut{35, KeyShortcut::control | KeyShortcut::command, "P"};
    s.screenshotsOnly = {"/home/ada/Desktop"};
    s.archiveFolder = "/home/ada/Archive";
    s.readScreenshotText = false;
    s.ignore = {".log", "invoice-*"};
    s.clashes = ClashPolicy::ask;
    s.boardPosition = BoardPosition(BoardEdge::left, 0.25);
    return s;
}

// Holds just the two keys that have no fallback. Without either of them the read fails, as the
// damage table shows.
Json minimal() {
    return Json{{"watched", Json::array({"/home/ada/Downloads"})}, {"screenshotFolder", "/home/ada/Shots"}};
}

} // namespace

TEST(LumaroSettings, DefaultsFollowTheHomeFolder) {
    const auto s = LumaroSettings::defaults("/home/ada");
    EXPECT_EQ(s.watched, (std::vector<std::string>{"/home/ada/Downloads", "/home/ada/Desktop"}));
    EXPECT_EQ(s.tagSeconds, 9.0);
    EXPECT_TRUE(s.showTags && s.renameScreenshots && s.announceAutomatic && s.readScreenshotText);
    EXPECT_EQ(s.screenshotFolder, "/home/ada/Pictures/Screenshots");
    EXPECT_EQ(s.screenshotsOnly, std::vector<std::string>{"/home/ada/Desktop"});
    EXPECT_FALSE(s.pausedUntil || s.pauseShortcut || s.archiveFolder);
    EXPECT_TRUE(s.pausedFolders.empty() && s.ignore.empty());
    EXPECT_EQ(s.clashes, ClashPolicy::keepBoth);
    EXPECT_EQ(s.boardPosition, BoardPosition(BoardEdge::bottom, 0.5));
    // A trailing slash on the home folder must not end up doubled in the paths built from it.
    EXPECT_EQ(LumaroSettings::defaults("/home/ada/").watched, s.watched);
}

TEST(LumaroSettings, ReadsAWrittenFileAndWritesItBackWithoutAbsentKeys) {
    const auto read = Json::parse(kWritten).get<LumaroSettings>();
    EXPECT_EQ(read, writtenSettings());

    Json expected = Json::parse(kWritten);
    // Unknown keys are accepted on reading but not kept, so this one is gone after writing.
    expected.erase("someFutureKey");
    EXPECT_EQ(Json(read), expected);

    const auto defaults = LumaroSettings::defaults("/home/ada");
    const Json plain = defaults;
    for (const char* key : {"pausedUntil", "archiveFolder", "pauseShortcut"})
        EXPECT_FALSE(plain.contains(key)) << key;
    // There are fifteen known keys, and the three optional ones are left out rather than written
    // as null, which leaves twelve. A new setting that is always written raises this number.
    EXPECT_EQ(plain.size(), 12u);
    EXPECT_EQ(plain.get<LumaroSettings>(), defaults);
}

TEST(LumaroSettings, MissingKeysTakeTheirFallbacksAndTheRestSurvives) {
    const auto s = minimal().get<LumaroSettings>();
    EXPECT_EQ(s.watched, std::vector<std::string>{"/home/ada/Downloads"});
    EXPECT_EQ(s.screenshotFolder, "/home/ada/Shots");
    EXPECT_EQ(s.tagSeconds, 9.0);
    EXPECT_TRUE(s.showTags && s.renameScreenshots && s.announceAutomatic && s.readScreenshotText);
    EXPECT_FALSE(s.pausedUntil || s.pauseShortcut || s.archiveFolder);
    // Fallbacks for missing keys are not the same as the defaults for a new user: defaults() lists
    // the Desktop here, but a file without the key gives an empty list.
    EXPECT_TRUE(s.screenshotsOnly.empty()) << "an old file had no screenshots-only folder, not the default";
    EXPECT_TRUE(s.ignore.empty() && s.pausedFolders.empty());
    EXPECT_EQ(s.clashes, ClashPolicy::keepBoth);
    EXPECT_EQ(s.boardPosition, BoardPosition::standard());

    // A null is as good as a missing key.
    Json nulls = Json::parse(kWritten);
    // Starting from the full text matters, because most of these keys hold something other than
    // their fallback there. A null that was skipped over without resetting the value would show.
    for (const char* key :
         {"tagSeconds", "renameScreenshots", "pausedUntil", "screenshotsOnly", "archiveFolder", "ignore",
          "clashes", "pausedFolders", "pauseShortcut", "boardPosition"}) {
        nulls[key] = nullptr;
    }
    const auto fromNulls = nulls.get<LumaroSettings>();
    EXPECT_EQ(fromNulls.tagSeconds, 9.0);
    EXPECT_TRUE(fromNulls.renameScreenshots);
    EXPECT_FALSE(fromNulls.showTags) << "untouched keys keep their values";
    EXPECT_FALSE(fromNulls.pausedUntil || fromNulls.archiveFolder || fromNulls.pauseShortcut);
    EXPECT_EQ(fromNulls.boardPosition, BoardPosition::standard());
}

TEST(LumaroSettings, DamagedValuesFallBackOrFailAsEachKeyAllows) {
    struct Case {
        // The key to damage in a fresh copy of kWritten. A null value in the table removes the key
        // instead of storing null.
        const char* key;
        Json value;
        // Either the whole object fails, or it reads and the check holds.
        std::function<bool(const LumaroSettings&)> check;
    };
    // A null pointer turns into an empty std::function, which the loop below reads as "the whole
    // object must fail".
    const auto fails = nullptr;
    // Flags, numbers, dates, lists and shortcuts are strict: a wrong type fails the read, with no
    // conversion from "9" or 1. Clashes and the board position are lenient. The written policy is
    // "ask", so a result of keepBoth proves the fallback and not a leftover value. The shortcut
    // rows step just outside an unsigned 32-bit range, with -1 below and 4294967296 one past the
    // top. Edge and offset are repaired separately, so "middle" with 7 becomes bottom with the
    // offset clamped to 1.
    const Case cases[] = {
        {"watched", nullptr, fails},
        {"watched", "/home/ada/Downloads", fails},
        {"watched", Json::array({"/a", 3}), fails},
        {"screenshotFolder", nullptr, fails},
        {"screenshotFolder", 7, fails},
        {"tagSeconds", "9", fails},
        {"tagSeconds", true, fails},
        {"tagSeconds", 4, [](const LumaroSettings& s) { return s.tagSeconds == 4.0; }},
        {"showTags", "yes", fails},
        {"showTags", 1, fails},
        {"renameScreenshots", "true", fails},
        {"announceAutomatic", 0, fails},
        {"readScreenshotText", Json::object(), fails},
        {"pausedUntil", "2026-03-01T08:30:00.5Z", fails},
        {"pausedUntil", "2026-03-01", fails},
        {"pausedUntil", 1767225600, fails},
        {"pausedUntil", "2026-03-01T09:30:00+01:00",
         [](const LumaroSettings& s) { return s.pausedUntil == Iso8601::parse("2026-03-01T08:30:00Z"); }},
        {"screenshotsOnly", "/home/ada/Desktop", fails},
        {"archiveFolder", false, fails},
        {"ignore", Json::array({".log", nullptr}), fails},
        {"pausedFolders", Json::object(), fails},
        {"clashes", "never", [](const LumaroSettings& s) { return s.clashes == ClashPolicy::keepBoth; }},
        {"clashes", 3, [](const LumaroSettings& s) { return s.clashes == ClashPolicy::keepBoth; }},
        {"clashes", "Skip", [](const LumaroSettings& s) { return s.clashes == ClashPolicy::keepBoth; }},
        {"clashes", "skip", [](const LumaroSettings& s) { return s.clashes == ClashPolicy::skip; }},
        {"pauseShortcut", Json{{"keyCode", 35}, {"modifiers", 4352}}, fails},
        {"pauseShortcut", Json{{"keyCode", "35"}, {"modifiers", 4352}, {"key", "P"}}, fails},
        {"pauseShortcut", Json{{"keyCode", -1}, {"modifiers", 4352}, {"key", "P"}}, fails},
        {"pauseShortcut", Json{{"keyCode", 35}, {"modifiers", 4294967296}, {"key", "P"}}, fails},
        {"pauseShortcut", "Ctrl+P", fails},
        {"boardPosition", "left",
         [](const LumaroSettings& s) { return s.boardPosition == BoardPosition::standard(); }},
        {"boardPosition", Json{{"edge", "middle"}, {"offset", 7}},
         [](const LumaroSettings& s) { return s.boardPosition == BoardPosition(BoardEdge::bottom, 1); }},
        {"boardPosition", Json{{"offset", -0.2}},
         [](const LumaroSettings& s) { return s.boardPosition == BoardPosition(BoardEdge::bottom, 0); }},
        {"boardPosition", Json{{"edge", "Top"}, {"offset", "0.3"}},
         [](const LumaroSettings& s) { return s.boardPosition == BoardPosition::standard(); }},
        {"boardPosition", Json{{"edge", "right"}},
         [](const LumaroSettings& s) { return s.boardPosition == BoardPosition(BoardEdge::right, 0.5); }},
    };
    const LumaroSettings intact = writtenSettings();
    for (const auto& c : cases) {
        // Parsed anew for each row so that the damage from one case can't reach the next.
        Json damaged = Json::parse(kWritten);
        if (c.value.is_null()) {
            damaged.erase(c.key);
        } else {
            damaged[c.key] = c.value;
        }
        // Gives an empty result on failure, so a bad row can be checked without catching an
        // exception.
        const auto read = JsonValue::as<LumaroSettings>(damaged);
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.dump());
        if (!c.check) {
            EXPECT_FALSE(read);
            continue;
        }
        ASSERT_TRUE(read);
        EXPECT_TRUE(c.check(*read));
        // Everything else is read as written.
        LumaroSettings rest = *read;
        rest.tagSeconds = intact.tagSeconds;
        rest.pausedUntil = intact.pausedUntil;
        rest.clashes = intact.clashes;
        rest.boardPosition = intact.boardPosition;
        EXPECT_EQ(rest, intact);
    }
    // An empty object lacks the required keys, and an array is no settings object at all.
    EXPECT_FALSE(JsonValue::as<LumaroSettings>(Json::object()));
    EXPECT_FALSE(JsonValue::as<LumaroSettings>(Json::array()));
}

TEST(LumaroSettings, PausingIsStrictlyAfterNowAndIndefiniteSurvivesTheFile) {
    auto s = LumaroSettings::defaults("/home/ada");
    const Date now = dateFromSeconds(1'800'000'000);
    EXPECT_FALSE(s.isPaused(now));
    // The end of a pause is exclusive: at the very second it names, the pause is already over.
    s.pausedUntil = now;
    EXPECT_FALSE(s.isPaused(now));
    s.pausedUntil = now + std::chrono::seconds(1);
    EXPECT_TRUE(s.isPaused(now));
    EXPECT_FALSE(s.isPausedIndefinitely());

    // An indefinite pause is stored as an ordinary far date, so it needs no key of its own. It
    // must come back from text as exactly the same moment, because one second less already counts
    // as a pause with an end.
    s.pausedUntil = distantFuture;
    EXPECT_EQ(Json(s)["pausedUntil"], "4001-01-01T00:00:00Z");
    const auto back = Json::parse(Json(s).dump()).get<LumaroSettings>();
    EXPECT_TRUE(back.isPausedIndefinitely());
    EXPECT_TRUE(back.isPaused(now));
    s.pausedUntil = distantFuture - std::chrono::seconds(1);
    EXPECT_FALSE(s.isPausedIndefinitely());
}

TEST(LumaroSettings, FolderPausedMatchesAnySpellingOfTheSameFolder) {
    test::TempDir dir;
    const auto card = dir.mkdirs("media/Card");
    // With "mnt" linked to "media", "mnt/Card/" and "media/Card" are two paths to one folder,
    // which comparing text would miss.
    ASSERT_EQ(::symlink((dir / "media").c_str(), (dir / "mnt").c_str()), 0);

    auto s = LumaroSettings::defaults(dir.path());
    EXPECT_FALSE(s.isFolderPaused(card));
    // The first entry doesn't exist on disk and must not stop the search before the second is
    // reached.
    s.pausedFolders = {dir / "elsewhere", dir / "mnt/Card/"};
    EXPECT_TRUE(s.isFolderPaused(card));
    EXPECT_TRUE(s.isFolderPaused(card + "/"));
    EXPECT_TRUE(s.isFolderPaused(dir / "media/./Card"));
    // The match is for the folder itself: neither its parent nor a folder inside it is paused
    // along with it.
    EXPECT_FALSE(s.isFolderPaused(dir / "media"));
    EXPECT_FALSE(s.isFolderPaused(dir / "media/Card/inner"));
}

TEST(LumaroSettings, IgnoreEntryAsksTheIgnoreList) {
    auto s = LumaroSettings::defaults("/home/ada");
    EXPECT_FALSE(s.ignoreEntry("a.log"));
    s.ignore = {"Invoice-*", ".LOG"};
    // The result is the entry as spelled in the list, not the file name, although matching ignores
    // case.
    EXPECT_EQ(s.ignoreEntry("server.log"), ".LOG");
    EXPECT_EQ(s.ignoreEntry("invoice-7.pdf"), "Invoice-*");
    EXPECT_FALSE(s.ignoreEntry("notes.txt"));
}

TEST(BoardPosition, ClampsTheOffsetOnlyWhenMade) {
    const double inf = std::numeric_limits<double>::infinity();
    // Values that aren't finite have no nearest end, so they go to the middle, 0.5, even for
    // infinity. Finite ones are clamped to 0 through 1, and a tiny 1e-9 is kept rather than
    // rounded away.
    const std::pair<double, double> cases[] = {
        {std::nan(""), 0.5}, {inf, 0.5}, {-inf, 0.5}, {1.5, 1},  {1, 1},
        {0.25, 0.25},        {0, 0},     {-0.0, 0},   {-0.2, 0}, {1e-9, 1e-9},
    };
    for (const auto& [offset, expected] : cases) {
        const BoardPosition position(BoardEdge::top, offset);
        EXPECT_EQ(position.offset, expected) << offset;
        // Since -0.0 equals 0 in a comparison, only the sign bit shows whether a negative zero got
        // through.
        EXPECT_FALSE(std::signbit(position.offset)) << offset;
        EXPECT_EQ(position.edge, BoardEdge::top);
    }
    BoardPosition moved;
    // The field is plain data, so assigning to it goes around the constructor's clamp and 3 stays
    // 3.
    moved.offset = 3;
    EXPECT_EQ(moved.offset, 3);
    EXPECT_EQ(Json(BoardPosition(BoardEdge::right, 0.75)),
              Json::parse(R"({"edge": "right", "offset": 0.75})"));
}

TEST(BoardEdgeAndClashPolicy, RawWordsTitlesAndSides) {
    const std::tuple<BoardEdge, const char*, const char*, bool> edges[] = {
        {BoardEdge::bottom, "bottom", "Bottom", false},
        {BoardEdge::top, "top", "Top", false},
        {BoardEdge::left, "left", "Left", true},
        {BoardEdge::right, "right", "Right", true},
    };
    // Checked with ASSERT because the loop indexes allCases by the table's size. The table also
    // fixes the order of the cases.
    ASSERT_EQ(BoardEdge::allCases.size(), std::size(edges));
    for (size_t i = 0; i < std::size(edges); ++i) {
        const auto& [edge, raw, title, side] = edges[i];
        EXPECT_EQ(BoardEdge::allCases[i], edge);
        EXPECT_EQ(Json(edge), raw);
        EXPECT_EQ(Json(raw).get<BoardEdge>(), edge);
        EXPECT_EQ(edge.title(), title);
        EXPECT_EQ(edge.isSide(), side);
    }
    // Raw words are matched with case, so the title "Left" is not accepted in place of "left".
    EXPECT_FALSE(BoardEdge::fromRaw("Left"));

    const std::tuple<ClashPolicy, const char*, const char*> policies[] = {
        {ClashPolicy::keepBoth, "keepBoth", "Keep Both"},
        {ClashPolicy::skip, "skip", "Skip"},
        {ClashPolicy::ask, "ask", "Ask"},
    };
    // As with the edges, the sizes must agree before the loop indexes both, and the order is part
    // of the check.
    ASSERT_EQ(ClashPolicy::allCases.size(), std::size(policies));
    for (size_t i = 0; i < std::size(policies); ++i) {
        const auto& [policy, raw, title] = policies[i];
        EXPECT_EQ(ClashPolicy::allCases[i], policy);
        EXPECT_EQ(Json(policy), raw);
        EXPECT_EQ(Json(raw).get<ClashPolicy>(), policy);
        EXPECT_EQ(policy.title(), title);
    }
    EXPECT_FALSE(ClashPolicy::fromRaw("keepboth"));
}

TEST(KeyShortcut, DisplayNamesTheModifiersInAFixedOrderBeforeTheKey) {
    using K = KeyShortcut;
    // Modifiers are bits, so the order they are combined in is lost and display() uses its own:
    // Ctrl, Alt, Shift, Super. Option is shown as Alt and command as Super. In the last row the
    // bit 0x1 belongs to no named modifier and adds nothing to the text.
    const std::pair<KeyShortcut, const char*> cases[] = {
        {K::board(), "Ctrl+Alt+Space"},
        {{40, K::command | K::shift | K::option | K::control, "K"}, "Ctrl+Alt+Shift+Super+K"},
        {{35, K::command | K::control, "P"}, "Ctrl+Super+P"},
        {{122, K::shift | K::option, "F1"}, "Alt+Shift+F1"},
        {{36, 0, "Return"}, "Return"},
        {{36, 0x1, "Return"}, "Return"},
    };
    for (const auto& [shortcut, shown] : cases)
        EXPECT_EQ(shortcut.display(), shown);
    // 6144 is control and option together, which is why the first row above shows Ctrl+Alt.
    EXPECT_EQ(K::board(), (KeyShortcut{49, 6144, "Space"}));
}

TEST(KeyShortcut, UsableNeedsCtrlAltOrSuperAndSameKeysIgnoresTheName) {
    using K = KeyShortcut;
    // Shift alone isn't enough, but it does no harm beside a modifier that counts.
    EXPECT_FALSE((K{1, K::shift, "S"}).isUsable());
    EXPECT_FALSE((K{1, 0, "S"}).isUsable());
    EXPECT_TRUE((K{1, K::command, "S"}).isUsable());
    EXPECT_TRUE((K{1, K::option | K::shift, "S"}).isUsable());
    EXPECT_TRUE((K{1, K::control, "S"}).isUsable());

    // The same key and modifiers under two names. sameKeys() compares only the code and the
    // modifiers, while equality also looks at the name, so the two answers differ here.
    const K a{49, 6144, "Space"};
    const K b{49, 6144, "Leertaste"};
    EXPECT_TRUE(a.sameKeys(b));
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.sameKeys(K{49, 4096, "Space"}));
    EXPECT_FALSE(a.sameKeys(K{50, 6144, "Space"}));
}
