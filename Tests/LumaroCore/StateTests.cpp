/*
 * Pins down how a LumaroState is read from JSON text and written back. Most tests start from
 * kWritten or from a numbered state, change a parsed copy or the raw text, decode the result and
 * compare it with an expected state or with a second way of reading. The two-part reading, which
 * takes the history last from an offset and a length, is held against the whole reading on
 * hand-picked texts and on single-byte changes. Further tests cover the form of the written text,
 * a name that is not UTF-8, the fresh state and the lossy list reader.
 */
#include "Helpers/NumberedStates.h"
#include "LumaroCore/Common/Json.h"
#include "LumaroCore/Common/Lossy.h"
#include "LumaroCore/Records/LumaroState.h"

#include <functional>
#include <gtest/gtest.h>

using namespace lumaro;

namespace {

// A state file as a current version writes it, every key present.
constexpr const char* kWritten = R"({
  "schema": 1,
  "settings": {"watched": ["/home/ada/Downloads"], "screenshotFolder": "/home/ada/Shots"},
  "routes": [
    {"id": "11111111-2222-4333-8444-555555555555", "matcher": {"ext": {"_0": "pdf"}},
     "target": {"folder": {"_0": "/home/ada/Documents"}}, "mode": "ask", "uses": 3, "corrections": 0,
     "createdAt": "2026-01-02T03:04:05Z", "builtIn": false},
    {"id": "66666666-7777-4888-8999-AAAAAAAAAAAA", "matcher": {"screenshot": {}},
     "target": {"monthly": {"_0": "/home/ada/Shots"}}, "mode": "auto", "uses": 9, "corrections": 1,
     "createdAt": "2026-01-02T03:04:05Z", "lastUsedAt": "2026-02-01T00:00:00Z", "builtIn": true}
  ],
  "history": [
    {"id": "9D4E2B1A-7C3F-4E8D-A1B2-C3D4E5F60718", "name": "a.pdf", "from": "/home/ada/Downloads/a.pdf",
     "to": "/home/ada/Documents/a.pdf", "toTrash": false, "at": "2026-01-31T16:20:05Z", "gate": "Documents",
     "pathLabel": "Documents", "automatic": false, "undone": false, "kind": "document"},
    {"id": "0D4E2B1A-7C3F-4E8D-A1B2-C3D4E5F60718", "name": "b.pdf", "from": "/home/ada/Downloads/b.pdf",
     "to": "/home/ada/Documents/b.pdf", "toTrash": false, "at": "2026-01-31T16:21:05Z", "gate": "Documents",
     "pathLabel": "Documents", "automatic": true, "undone": false, "kind": "document", "fileID": 77}
  ],
  "held": [12, 5],
  "welcomed": true,
  "resume": {"eventID": 42, "volumes": {"/home/ada": "ROOT-UUID"}, "at": "2026-02-01T00:00:00Z"}
})";

// Parses anew at each call, so a case may damage the value it gets without touching what the next
// case starts from.
Json written() {
    return Json::parse(kWritten);
}

// Requires that kWritten decodes: the optional is dereferenced without a check. Edit that text
// only in ways the reader accepts.
LumaroState writtenState() {
    return *LumaroState::decoded(kWritten);
}

} // namespace

TEST(LumaroState, ReadsEveryKeyOfAWrittenFile) {
    const LumaroState state = writtenState();
    EXPECT_EQ(state.schema, 1);
    EXPECT_EQ(state.settings.watched, std::vector<std::string>{"/home/ada/Downloads"});
    ASSERT_EQ(state.routes.size(), 2u);
    EXPECT_EQ(state.routes[0].matcher, Matcher::ext("pdf"));
    // The file spells this mode "auto", while the enumerator is called automatic.
    EXPECT_EQ(state.routes[1].mode, RouteMode::automatic);
    ASSERT_EQ(state.history.size(), 2u);
    // Only the second history entry in the text has a fileID, so this also shows that the first
    // one is readable without it.
    EXPECT_EQ(state.history[1].fileID, 77u);
    // The text lists 12 before 5. The numbers land in a set, so their order in the file carries no
    // meaning.
    EXPECT_EQ(state.held, (std::set<std::uint64_t>{5, 12}));
    EXPECT_TRUE(state.welcomed);
    ASSERT_TRUE(state.resume);
    EXPECT_EQ(state.resume->eventID, 42u);
}

// How each key is read when it is missing, null or damaged: one case per row of the reading rules.
TEST(LumaroState, ToleratesWhatEachKeyMayLackAndRefusesWhatItMustHave) {
    // One row changes the same thing twice: damage edits the parsed file, expected edits the
    // intact state, and the two results must be equal.
    struct Case {
        const char* what;
        std::function<void(Json&)> damage;
        // How the state read differs from the intact one; no function means the file is unusable.
        std::function<void(LumaroState&)> expected;
    };
    const auto drop = [](const char* key) { return [key](Json& j) { j.erase(key); }; };
    // Assigns through j[key], which replaces an existing key and adds an unknown one such as
    // "comingLater". The captured value is copied on assignment, so the closure can be run again.
    const auto set = [](const char* key, Json value) { return [key, value](Json& j) { j[key] = value; }; };
    // Left without a target on purpose of the check below: an empty std::function tests as false.
    // It differs from same, which has a target that changes nothing and so means "reads exactly as
    // the intact file".
    const std::function<void(LumaroState&)> unusable;
    const auto same = [](LumaroState&) {};
    // The rows fall into three groups. Settings must be present and valid. Routes and history may
    // be missing, but when present must be lists, from which single bad entries are dropped. Held,
    // welcomed and resume fall back to their empty value on any damage shown here. So held [3, -1]
    // reads as an empty set and not as {3}, whereas a bad history entry costs only itself.
    const Case cases[] = {
        {"unknown keys are ignored", set("comingLater", Json{{"x", 1}}), same},
        {"schema missing is 1", drop("schema"), same},
        {"schema null is 1", set("schema", nullptr), same},
        {"another schema is kept and read alike", set("schema", 7), [](LumaroState& s) { s.schema = 7; }},
        {"schema as text", set("schema", "1"), unusable},
        {"schema fractional", set("schema", 1.5), unusable},
        {"settings missing", drop("settings"), unusable},
        {"settings null", set("settings", nullptr), unusable},
        {"settings without watched folders", set("settings", Json{{"screenshotFolder", "/s"}}), unusable},
        {"routes missing", drop("routes"), [](LumaroState& s) { s.routes.clear(); }},
        {"routes not a list", set("routes", Json::object()), unusable},
        {"a route without matcher is dropped, the rest keep their order",
         [](Json& j) {
             // Builds the list [broken, first, second, 5]. The element without a matcher and the
             // bare number go, and the two intact routes must remain in their old order, which is
             // why the row expects the same state.
             Json broken = j["routes"][0];
             broken.erase("matcher");
             j["routes"].insert(j["routes"].begin(), broken);
             j["routes"].push_back(5);
         },
         same},
        {"history missing", drop("history"), [](LumaroState& s) { s.history.clear(); }},
        {"history not a list", set("history", "none"), unusable},
        {"an unreadable history entry is dropped", [](Json& j) { j["history"][0]["kind"] = "spaceship"; },
         [](LumaroState& s) { s.history.erase(s.history.begin()); }},
        {"held missing", drop("held"), [](LumaroState& s) { s.held.clear(); }},
        {"held with a negative number", set("held", Json::array({3, -1})),
         [](LumaroState& s) { s.held.clear(); }},
        {"held with a fraction", set("held", Json::array({3, 2.5})), [](LumaroState& s) { s.held.clear(); }},
        {"held not a list", set("held", 3), [](LumaroState& s) { s.held.clear(); }},
        {"held repeats count once", set("held", Json::array({5, 12, 5})), same},
        {"welcomed as text", set("welcomed", "yes"), [](LumaroState& s) { s.welcomed = false; }},
        {"welcomed missing", drop("welcomed"), [](LumaroState& s) { s.welcomed = false; }},
        {"resume damaged", set("resume", Json{{"eventID", -3}}), [](LumaroState& s) { s.resume.reset(); }},
        {"resume null", set("resume", nullptr), [](LumaroState& s) { s.resume.reset(); }},
        {"not an object", [](Json& j) { j = Json::array({j}); }, unusable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json j = written();
        c.damage(j);
        // Goes through text again, since decoded takes bytes and not a parsed value.
        const auto read = LumaroState::decoded(j.dump());
        // An empty function marks a file that must be refused as a whole. It has to be tested
        // before the call below, because calling an empty std::function throws.
        if (!c.expected) {
            EXPECT_FALSE(read);
            continue;
        }
        ASSERT_TRUE(read);
        // Starts from the intact state and applies the one expected difference, so a damaged key
        // that disturbs any other compared field fails the row too.
        LumaroState expected = writtenState();
        c.expected(expected);
        EXPECT_EQ(*read, expected);
    }
    // These go in as raw bytes, because some of them cannot be made by editing a parsed value: no
    // text at all, text that stops after a colon, and bytes that are not UTF-8. An object without
    // settings and a bare null are refused as well.
    for (const char* bytes : {"", "{}", "null", "{\"settings\": ", "\xff\xfe{}"}) {
        EXPECT_FALSE(LumaroState::decoded(bytes)) << bytes;
    }
}

TEST(LumaroState, WritesCompactlyAndReadsBackTheSameState) {
    for (std::uint64_t number : {0u, 1u, 3u, 40u}) {
        const LumaroState state = test::numberedState(number);
        const std::string bytes = state.encoded();
        EXPECT_EQ(bytes.find('\n'), std::string::npos);
        // Visits each slash in the text and looks at the byte before it. An encoded object opens
        // with a brace, so slash is at least 1 and slash - 1 stays in range.
        for (auto slash = bytes.find('/'); slash != std::string::npos; slash = bytes.find('/', slash + 1))
            EXPECT_EQ(bytes[slash - 1], '\\') << "a slash escaped at " << slash;
        // Without this the loop above would also pass on a text that holds no slash at all.
        EXPECT_NE(bytes.find("\\/"), std::string::npos) << "paths are in the file";
        const Json j = Json::parse(bytes);
        for (const char* key : {"schema", "settings", "routes", "history", "held", "welcomed"})
            EXPECT_TRUE(j.contains(key)) << key;
        // An absent resume is left out of the file altogether, not written as null.
        EXPECT_EQ(j.contains("resume"), state.resume.has_value());
        EXPECT_EQ(j["held"], Json::array({number}));
        // The left side is an optional: if decoding fails it is empty and compares unequal to the
        // state, so no separate check is needed.
        EXPECT_EQ(LumaroState::decoded(bytes), state) << number;
    }
    // The hand-written file has a resume value and two history entries, so the round trip covers
    // those whatever the numbered states contain.
    EXPECT_EQ(LumaroState::decoded(writtenState().encoded()), writtenState());
}

namespace {

// The state file read as at start: all but the history first, then the history from the range the
// first part left.
StateReading readInTwoParts(std::string_view bytes) {
    // When no range is left, this first call has already given the final outcome, be it a state or
    // a problem, and it is returned untouched.
    StateReading reading = LumaroState::readAllButHistory(bytes);
    if (const auto list = reading.historyLeft) {
        // Offset and length count from the start of the very text given to the first call, so both
        // calls must see the same bytes.
        auto history = LumaroState::readHistory(bytes.substr(list->offset, list->length));
        // Returns a reading without a state and with wording of its own, so a second part that
        // fails shows up as a difference in expectSameReading.
        if (!history) return StateReading{.problem = "the history left did not read"};
        // Relies on a state being present whenever a range was left. The history entries are moved
        // into it, and the dropped count is set, not added to.
        reading.state->history = std::move(history->entries);
        reading.droppedHistory = history->dropped;
    }
    return reading;
}

// Compares the outcome and the counts but not historyLeft, which says how the text was read and
// not what it holds. Two readings that refuse a text must give the same problem as well.
void expectSameReading(std::string_view bytes) {
    const StateReading whole = LumaroState::read(bytes);
    const StateReading parts = readInTwoParts(bytes);
    EXPECT_EQ(parts.state, whole.state);
    EXPECT_EQ(parts.problem, whole.problem);
    EXPECT_EQ(parts.droppedRoutes, whole.droppedRoutes);
    EXPECT_EQ(parts.droppedHistory, whole.droppedHistory);
    EXPECT_EQ(parts.droppedHeld, whole.droppedHeld);
}

// Changes the first occurrence only, in a copy of the text. In kWritten the first a.pdf followed
// by a quote is the name in the first history entry, so those cases spoil the history and not a
// route.
std::string replaced(std::string text, std::string_view what, std::string_view with) {
    const auto at = text.find(what);
    return at == std::string::npos ? "not found: " + std::string(what) : text.replace(at, what.size(), with);
}

} // namespace

// The history is left apart only when the rest of the file surely reads as the parser reads it whole:
// texts the quick look cannot vouch for are read whole, with the same outcome and the same words.
TEST(LumaroState, AHistoryLeftApartReadsAsTheWholeFileForTextsAtTheEdgesOfJson) {
    const std::string text = kWritten;
    // Where the history's value is swapped, the old list goes on under the key "x": "history":
    // null, "x": [ and then the entries. The text stays well-formed and only the history differs.
    // The NUL case gives its length, 7, because a plain literal would end at the NUL byte.
    const std::pair<const char*, std::string> cases[] = {
        {"as written", text},
        {"compact", written().dump()},
        {"a surrogate pair escaped", replaced(text, "a.pdf\"", "a\\ud83d\\ude00.pdf\"")},
        {"a lone surrogate escaped", replaced(text, "a.pdf\"", "a\\ud800.pdf\"")},
        {"a low surrogate first", replaced(text, "a.pdf\"", "a\\udc00\\ud800.pdf\"")},
        {"other escapes", replaced(text, "a.pdf\"", "a\\u00e9\\t\\\"\\\\\\/\\b\\f\\n\\r.pdf\"")},
        {"an unknown escape", replaced(text, "a.pdf\"", "a\\x41.pdf\"")},
        {"a short unicode escape", replaced(text, "a.pdf\"", "a\\u00g0.pdf\"")},
        {"a control character", replaced(text, "a.pdf\"", "a\t.pdf\"")},
        {"UTF-8 of every length",
         replaced(text, "a.pdf\"",
                  "\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xed\x9f\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf\"")},
        {"an overlong slash", replaced(text, "a.pdf\"", "\xc0\xaf\"")},
        {"an overlong three bytes", replaced(text, "a.pdf\"", "\xe0\x80\xaf\"")},
        {"a surrogate in UTF-8", replaced(text, "a.pdf\"", "\xed\xa0\x80\"")},
        {"past U+10FFFF", replaced(text, "a.pdf\"", "\xf4\x90\x80\x80\"")},
        {"a character cut short", replaced(text, "a.pdf\"", "\xe2\x80\"")},
        {"a number out of range in the history", replaced(text, "\"fileID\": 77", "\"fileID\": 1e999")},
        {"a number out of range before it", replaced(text, "\"uses\": 3", "\"uses\": 1e999")},
        {"a long number", replaced(text, "\"fileID\": 77", "\"fileID\": " + std::string(400, '7'))},
        {"numbers of every form",
         replaced(text, "\"fileID\": 77", "\"fileID\": -0.5e-3, \"x\": [0, -1, 2.25, 1E+2, 1e07]")},
        {"a leading zero", replaced(text, "\"fileID\": 77", "\"fileID\": 077")},
        {"a fraction without digits", replaced(text, "\"fileID\": 77", "\"fileID\": 77.")},
        {"a fraction without a whole part", replaced(text, "\"fileID\": 77", "\"fileID\": .77")},
        {"an exponent without digits", replaced(text, "\"fileID\": 77", "\"fileID\": 77e+")},
        {"a plus sign", replaced(text, "\"fileID\": 77", "\"fileID\": +77")},
        {"literals", replaced(text, "\"toTrash\": false", "\"toTrash\": true, \"x\": null")},
        {"a misspelt literal", replaced(text, "\"toTrash\": false", "\"toTrash\": fals")},
        {"a byte-order mark", "\xef\xbb\xbf" + text},
        {"text after the object", text + "x"},
        {"white space around", " \r\n\t" + text + " \n"},
        {"the key written with an escape", replaced(text, "\"history\"", "\"hist\\u006fry\"")},
        {"the key twice", replaced(text, "\"held\"", "\"history\": [], \"held\"")},
        {"the history null", replaced(text, "\"history\": [", "\"history\": null, \"x\": [")},
        {"the history no list", replaced(text, "\"history\": [", "\"history\": 5, \"x\": [")},
        {"the history empty", replaced(text, "\"history\": [", "\"history\": [], \"x\": [")},
        {"a history nested in lists", replaced(text, "\"history\": [", "\"history\": [[[{}]], [], ")},
        {"the routes twice", replaced(text, "\"held\"", "\"routes\": [], \"held\"")},
        {"the routes null", replaced(text, "\"routes\": [", "\"routes\": null, \"x\": [")},
        {"routes of every kind", replaced(text, "\"routes\": [", "\"routes\": [1, \"x\", null, [{}], {}, ")},
        {"entries of every kind",
         replaced(text, "\"history\": [",
                  "\"history\": [1, -2, 3.5, \"x\", null, true, {\"a\": [1, {\"b\": {}}]}, [[]], ")},
        {"a comma too many", replaced(text, "\"kind\": \"document\"}", "\"kind\": \"document\",}")},
        {"a bracket missing", replaced(text, "\"document\"}\n  ],", "\"document\"\n  ],")},
        {"a colon missing", replaced(text, "\"gate\": ", "\"gate\" ")},
        {"a NUL byte", replaced(text, "a.pdf\"", std::string("a\0.pdf\"", 7))},
        {"ending inside the history", text.substr(0, text.find("b.pdf"))},
    };
    // Agreement would also hold if the first call read each text whole, so the loop after this one
    // checks that a range really is left for intact files.
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        expectSameReading(bytes);
    }
    // The quick look does leave the history of a file as written, wherever its key comes.
    for (const std::string& bytes : {text, written().dump(), test::numberedState(30).encoded()})
        EXPECT_TRUE(LumaroState::readAllButHistory(bytes).historyLeft);
}

// Whatever one byte of a state file is changed to, dropped or doubled, reading it in two parts gives
// what reading it whole gives.
TEST(LumaroState, AHistoryLeftApartReadsAsTheWholeFileWhateverByteIsSpoiled) {
    LumaroState state = writtenState();
    // Each byte position costs about twenty pairs of readings, so the state is cut to one history
    // entry and one route to keep the text short.
    state.history.resize(1);
    state.routes.erase(state.routes.begin() + 1, state.routes.end());
    // The last letter takes two bytes in UTF-8, so the changes below also land inside a character
    // and separate its bytes.
    state.settings.watched = {"/home/ada/Downloads/caf\xc3\xa9"};
    const std::string bytes = Json(state).dump();
    // Holds JSON's structural characters, characters that matter inside numbers and escapes, white
    // space, a control byte, DEL, the first byte of a two-byte UTF-8 character and 0xFF, which no
    // UTF-8 text contains.
    const std::string_view into = "\"\\[]{},:0-.eu \t\x1f\x7f\xc3\xff";
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        SCOPED_TRACE("at byte " + std::to_string(at));
        for (const char c : into) {
            // Putting the same byte back would only read the intact text again.
            if (c == bytes[at]) continue;
            std::string changed = bytes;
            changed[at] = c;
            expectSameReading(changed);
        }
        expectSameReading(std::string(bytes).erase(at, 1));
        expectSameReading(std::string(bytes).insert(at, 1, bytes[at]));
        // Stops after the first position that fails, since neighbouring bytes would tend to repeat
        // the same report many times over.
        if (HasFailure()) return;
    }
}

// A file name in another encoding must not stop every later save: it is written with replacement
// characters and everything else stays as it was.
TEST(LumaroState, NameThatIsNotUtf8StillSavesAndComesBackExactly) {
    LumaroState state = test::numberedState(5);
    ASSERT_FALSE(state.history.empty());
    // 0xE9 opens a three-byte character in UTF-8, but a full stop follows it, so the name is not
    // valid UTF-8.
    state.history[0].name = "caf\xe9.pdf";
    const auto read = LumaroState::decoded(state.encoded());
    ASSERT_TRUE(read);
    // Compared byte for byte: the single 0xE9 has to be there again after writing and reading.
    EXPECT_EQ(read->history[0].name, "caf\xe9.pdf");
    EXPECT_EQ(read->history.back(), state.history.back());
    EXPECT_EQ(read->routes, state.routes);
}

TEST(LumaroState, FreshStateHasDefaultsAndTheBuiltInRoutes) {
    const LumaroState state = LumaroState::fresh("/home/ada");
    EXPECT_EQ(state.schema, 1);
    EXPECT_EQ(state.settings, LumaroSettings::defaults("/home/ada"));
    // Asserted, not merely expected, because the loop below indexes four routes.
    ASSERT_EQ(state.routes.size(), 4u);
    // The order is part of the contract: route i must carry matcher i, and each of the four must
    // be marked as built in.
    const Matcher order[] = {Matcher::screenshot(), Matcher::installedApp(), Matcher::duplicate(),
                             Matcher::unpackedArchive()};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(state.routes[i].matcher, order[i]);
        EXPECT_TRUE(state.routes[i].builtIn);
    }
    EXPECT_EQ(state.routes[0].target, Target::monthly("/home/ada/Pictures/Screenshots"));
    EXPECT_TRUE(state.history.empty());
    EXPECT_TRUE(state.held.empty());
    EXPECT_FALSE(state.welcomed);
    EXPECT_FALSE(state.resume);
    const auto read = LumaroState::decoded(state.encoded());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->routes, state.routes) << "a fresh state reads back as it was made";
    EXPECT_EQ(read->settings, state.settings);
}

TEST(Lossy, KeepsTheReadableElementsOfAList) {
    const Json list = Json::parse(R"([1, "two", 3, 4.5, -5, null, 6])");
    // 4.5 is dropped, not cut to 4, and -5 is dropped because the type is unsigned. The signed
    // reading below keeps -5 and still drops the text, the fraction and the null.
    EXPECT_EQ(Lossy<std::uint32_t>::values(list), (std::vector<std::uint32_t>{1, 3, 6}));
    EXPECT_EQ(Lossy<std::int64_t>::values(list), (std::vector<std::int64_t>{1, 3, -5, 6}));
    EXPECT_EQ(Lossy<std::uint32_t>::values(Json::array()), std::vector<std::uint32_t>{});
    // A value that is no list gives no result at all, unlike the empty list above, which gives an
    // empty vector.
    EXPECT_FALSE(Lossy<std::uint32_t>::values(Json::object()));
    // Converting an unreadable element does not throw. It leaves value empty, which lets a list
    // reader skip that element and go on.
    EXPECT_FALSE(Json("x").get<Lossy<Route>>().value);
}
