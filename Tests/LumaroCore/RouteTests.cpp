/*
 * Pins down how a Route and its matcher, target and mode pass to and from JSON, how they compare,
 * what they are called on screen, and which built-in routes get added to a list. Most cases start
 * from one fixture kept in two forms, a C++ value and the JSON text it must equal, and change a
 * single thing in a fresh copy. Decoding is tried in two ways: get<T>() throws a DecodeError whose
 * words are compared, while JsonValue::as<T>() answers with an empty optional when the value does
 * not decode.
 */
#include "LumaroCore/Common/Json.h"
#include "LumaroCore/Records/LumaroSettings.h"
#include "LumaroCore/Records/Route.h"

#include <functional>
#include <gtest/gtest.h>

using namespace lumaro;

namespace {

// Turns the outcome of a decode into text, so that one comparison covers both a wrong message and
// an unexpected success, which shows up as "decoded". Just DecodeError is caught; another kind of
// exception passes through and fails the test by itself.
std::string decodeFailure(const Json& j, const std::function<void(const Json&)>& decode) {
    try {
        decode(j);
    } catch (const DecodeError& e) {
        return e.what();
    }
    return "decoded";
}

// T appears in no parameter, so the caller has to name it, as in failureOf<Matcher>(json). The
// text is parsed before decodeFailure enters its try block, so a typing mistake in a test's JSON
// surfaces as a parse exception and is not mistaken for a decode failure.
template <class T>
std::string failureOf(const char* text) {
    return decodeFailure(Json::parse(text), [](const Json& j) { (void)j.get<T>(); });
}

// A routes list as an earlier version wrote it (keys in its own order, one unknown key).
constexpr const char* kRoutes = R"([
  {
    "id": "6F1C9A52-3B7E-4D0A-9E21-5C8B7A6D4E30",
    "matcher": {"host": {"_0": "example.com"}},
    "target": {"folder": {"_0": "/home/ada/Documents/Invoices"}},
    "mode": "auto",
    "uses": 12,
    "corrections": 1,
    "createdAt": "2025-11-02T09:15:00Z",
    "lastUsedAt": "2026-01-20T17:45:30Z",
    "builtIn": false,
    "note": "kept by a later version"
  },
  {
    "builtIn": false,
    "corrections": 0,
    "createdAt": "2025-12-01T00:00:00Z",
    "id": "0b5e3f4a-1c2d-4e5f-8a9b-0c1d2e3f4a5b",
    "matcher": {"sequence": {"_0": "video"}},
    "mode": "ask",
    "target": {"sequence": {"parent": "/home/ada/Videos/Show", "prefix": "Episode ", "suffix": "", "sub": "Stills"}},
    "uses": 5
  },
  {
    "id": "A0A0A0A0-B1B1-4C2C-8D3D-E4E4E4E4E4E4",
    "matcher": {"screenshot": {}},
    "target": {"monthly": {"_0": "/home/ada/Pictures/Screenshots"}},
    "mode": "off",
    "uses": 0,
    "corrections": 0,
    "createdAt": "2025-10-10T10:10:10Z",
    "lastUsedAt": null,
    "builtIn": true
  },
  {
    "id": "11111111-2222-4333-8444-555555555555",
    "matcher": {"installedApp": {"ignored": 1}},
    "target": {"trash": {}},
    "mode": "ask",
    "uses": 9007199254740993,
    "corrections": 0,
    "createdAt": "2025-10-10T10:10:10+02:00",
    "builtIn": true
  }
])";

// Must stay equal, field by field, to the first entry of kRoutes, since the tests use the two as
// one route in two forms. The entry's "note" key has no field here. lastUsedAt takes the optional
// that parse returns as it is, while id and createdAt need a value and so dereference theirs.
Route fixtureRoute() {
    return Route{.id = *Uuid::parse("6F1C9A52-3B7E-4D0A-9E21-5C8B7A6D4E30"),
                 .matcher = Matcher::host("example.com"),
                 .target = Target::folder("/home/ada/Documents/Invoices"),
                 .mode = RouteMode::automatic,
                 .uses = 12,
                 .corrections = 1,
                 .createdAt = *Iso8601::parse("2025-11-02T09:15:00Z"),
                 .lastUsedAt = Iso8601::parse("2026-01-20T17:45:30Z"),
                 .builtIn = false};
}

// Parses the text anew on each call, so a test may erase or overwrite keys without touching what
// the next caller gets. The result still holds the unknown "note" key.
Json fixtureRouteJson() {
    return Json::parse(kRoutes)[0];
}

} // namespace

// The four entries differ in what they stress: unknown keys and odd key order, a lower-case id, a
// missing or null last use, and a counter too large for a double.
TEST(Route, ReadsRoutesWrittenByHand) {
    const auto routes = Json::parse(kRoutes).get<std::vector<Route>>();
    ASSERT_EQ(routes.size(), 4u);
    EXPECT_EQ(routes[0], fixtureRoute());

    // The id is lower-case in the text and comes back in upper case, so ids that differ in letter
    // case alone read as the same one.
    EXPECT_EQ(routes[1].id.string(), "0B5E3F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B");
    EXPECT_EQ(routes[1].matcher, Matcher::sequence(FileKind::video));
    // The braces fill the sequence in the order parent, prefix, suffix, sub, which is not the
    // alphabetical order the JSON text uses.
    EXPECT_EQ(routes[1].target, Target::sequence({"/home/ada/Videos/Show", "Episode ", "", "Stills"}));
    EXPECT_EQ(routes[1].mode, RouteMode::ask);
    EXPECT_EQ(routes[1].uses, 5);
    // Here the key is absent, while the third entry carries an explicit null; both have to read as
    // no last use.
    EXPECT_FALSE(routes[1].lastUsedAt);

    EXPECT_EQ(routes[2].matcher, Matcher::screenshot());
    EXPECT_EQ(routes[2].target, Target::monthly("/home/ada/Pictures/Screenshots"));
    EXPECT_EQ(routes[2].mode, RouteMode::off);
    EXPECT_FALSE(routes[2].lastUsedAt);
    EXPECT_TRUE(routes[2].builtIn);

    // The text gives this case an object with a stray key in it. A case without a payload ignores
    // what its object holds.
    EXPECT_EQ(routes[3].matcher, Matcher::installedApp());
    EXPECT_TRUE(routes[3].target.isTrash());
    // The number is 2^53 + 1, the first whole number a double cannot hold. A reader that went
    // through floating point would give 9007199254740992 instead.
    EXPECT_EQ(routes[3].uses, 9'007'199'254'740'993) << "counters are exact 64-bit integers";
    // The text says 10:10:10 at +02:00, so the stored instant is 08:10:10 UTC, and formatting
    // writes UTC with a Z whatever offset was read.
    EXPECT_EQ(Iso8601::format(routes[3].createdAt), "2025-10-10T08:10:10Z");
}

// Each value is an object whose single key is the case name. A lone payload sits under "_0", a
// sequence target names its parts, and a case without payload has an empty object. Both directions
// are checked, because existing files depend on the reader and the writer agreeing.
TEST(Route, WritesEveryMatcherAndTargetInTheOneKeyForm) {
    const std::pair<Matcher, const char*> matchers[] = {
        {Matcher::host("example.com"), R"({"host": {"_0": "example.com"}})"},
        {Matcher::ext("pdf"), R"({"ext": {"_0": "pdf"}})"},
        {Matcher::kind(FileKind::audio), R"({"kind": {"_0": "audio"}})"},
        {Matcher::screenshot(), R"({"screenshot": {}})"},
        {Matcher::installedApp(), R"({"installedApp": {}})"},
        {Matcher::sequence(FileKind::image), R"({"sequence": {"_0": "image"}})"},
        {Matcher::duplicate(), R"({"duplicate": {}})"},
        {Matcher::unpackedArchive(), R"({"unpackedArchive": {}})"},
    };
    for (const auto& [matcher, form] : matchers) {
        // Both sides are Json values, so the spacing of the form text plays no part in the
        // comparison.
        EXPECT_EQ(Json(matcher), Json::parse(form));
        EXPECT_EQ(Json::parse(form).get<Matcher>(), matcher) << form;
    }
    // An absent sub and an empty one are different values: std::nullopt writes no "sub" key at
    // all, while "" writes the key with empty text. The " (HD)" form needs the R"j( delimiter
    // because its own text contains a closing parenthesis followed by a quote, which would end a
    // plain raw string early.
    const std::pair<Target, const char*> targets[] = {
        {Target::folder("/home/ada/Docs"), R"({"folder": {"_0": "/home/ada/Docs"}})"},
        {Target::trash(), R"({"trash": {}})"},
        {Target::monthly("/home/ada/Shots"), R"({"monthly": {"_0": "/home/ada/Shots"}})"},
        {Target::sequence({"/s", "Week ", "", std::nullopt}),
         R"({"sequence": {"parent": "/s", "prefix": "Week ", "suffix": ""}})"},
        {Target::sequence({"/s", "Ep", " (HD)", ""}),
         R"j({"sequence": {"parent": "/s", "prefix": "Ep", "suffix": " (HD)", "sub": ""}})j"},
        {Target::sequence({"/s", "Ep", "", "Stills/Raw"}),
         R"({"sequence": {"parent": "/s", "prefix": "Ep", "suffix": "", "sub": "Stills/Raw"}})"},
    };
    for (const auto& [target, form] : targets) {
        EXPECT_EQ(Json(target), Json::parse(form));
        EXPECT_EQ(Json::parse(form).get<Target>(), target) << form;
    }
    // Writing starts from the C++ value, which has nowhere to keep an unknown key, so "note" has
    // to be taken out of the expected JSON before comparing.
    const Json written = fixtureRoute();
    Json expected = fixtureRouteJson();
    expected.erase("note");
    EXPECT_EQ(written, expected);

    // A route that was not used yet leaves the key out instead of writing null, and still reads
    // back as an equal route.
    Route unused = fixtureRoute();
    unused.lastUsedAt.reset();
    EXPECT_FALSE(Json(unused).contains("lastUsedAt"));
    EXPECT_EQ(Json(unused).get<Route>(), unused);
}

// An object must hold exactly one known case name, with an object as its value. Unknown keys
// beside the name or inside the payload are passed over, but a known name with a wrong payload
// makes the whole value fail.
TEST(Route, MatchersAndTargetsReadOnlyTheirCaseNames) {
    struct Case {
        const char* json;
        std::optional<Matcher> expected; // absent: fails
    };
    // Even a case without payload needs an object, so true and "yes" are refused for "screenshot".
    // Kind names match exactly, so "Video" fails where "video" would read, and a payload under
    // "value" does not count as one under "_0".
    const Case matchers[] = {
        {R"({"screenshot": {"unrelated": [1, 2]}})", Matcher::screenshot()},
        {R"({"host": {"_0": "example.com"}, "comment": "x"})", Matcher::host("example.com")},
        {R"({"host": {"_0": "example.com", "_1": "other"}})", Matcher::host("example.com")},
        {R"({"screenshot": true})", std::nullopt},
        {R"({"screenshot": "yes"})", std::nullopt},
        {R"({"host": {}})", std::nullopt},
        {R"({"host": {"_0": 5}})", std::nullopt},
        {R"({"host": {"_0": null}})", std::nullopt},
        {R"({"kind": {"_0": "movie"}})", std::nullopt},
        {R"({"kind": {"_0": "Video"}})", std::nullopt},
        {R"({"sequence": {"value": "video"}})", std::nullopt},
        {R"("screenshot")", std::nullopt},
        {R"(["screenshot"])", std::nullopt},
    };
    for (const auto& c : matchers)
        EXPECT_EQ(JsonValue::as<Matcher>(Json::parse(c.json)), c.expected) << c.json;

    // For the optional sub, null means the same as a missing key, but a value of the wrong type
    // fails the target and is not dropped. The suffix is required: it may be empty text, yet
    // leaving the key out is an error.
    const std::pair<const char*, std::optional<Target>> targets[] = {
        {R"({"trash": {"old": true}})", Target::trash()},
        {R"({"sequence": {"parent": "/s", "prefix": "E", "suffix": "", "sub": null}})",
         Target::sequence({"/s", "E", "", std::nullopt})},
        {R"({"sequence": {"parent": "/s", "prefix": "E"}})", std::nullopt},
        {R"({"sequence": {"parent": "/s", "prefix": "E", "suffix": "", "sub": 3}})", std::nullopt},
        {R"({"folder": {"_0": ["/a"]}})", std::nullopt},
        {R"({"monthly": null})", std::nullopt},
    };
    for (const auto& [json, expected] : targets)
        EXPECT_EQ(JsonValue::as<Target>(Json::parse(json)), expected) << json;

    // What counts is the number of known case names, not of keys. {"comment": {}} has one key but
    // none that is known, and "duplicate": null still counts as a second name beside "screenshot".
    const char* wrongKeyCounts[] = {
        R"({})",
        R"({"comment": {}})",
        R"({"host": {"_0": "a.com"}, "ext": {"_0": "pdf"}})",
        R"({"screenshot": {}, "duplicate": null})",
    };
    for (const char* json : wrongKeyCounts) {
        EXPECT_EQ(failureOf<Matcher>(json), "Invalid number of keys found, expected one.") << json;
    }
    EXPECT_EQ(failureOf<Target>(R"({"folder": {"_0": "/a"}, "trash": {}})"),
              "Invalid number of keys found, expected one.");
    // The reason reaches whoever reads the route, such as the import report.
    Json route = fixtureRouteJson();
    // The fault sits one level down, inside the route. The message has to come out of the route's
    // decoder word for word, with nothing put in front of it.
    route["matcher"] = Json::parse(R"({"host": {"_0": "a.com"}, "ext": {"_0": "pdf"}})");
    EXPECT_EQ(decodeFailure(route, [](const Json& j) { (void)j.get<Route>(); }),
              "Invalid number of keys found, expected one.");
}

// No field falls back to a default when it is damaged: one bad field loses the route. The list of
// keys leaves out lastUsedAt, the one known field that may be absent.
TEST(Route, ADamagedRouteFailsAsAWhole) {
    for (const char* key :
         {"id", "matcher", "target", "mode", "uses", "corrections", "createdAt", "builtIn"}) {
        Json missing = fixtureRouteJson();
        missing.erase(key);
        EXPECT_FALSE(JsonValue::as<Route>(missing)) << key;
        // Puts the erased key back with a null value, so that absent and null are both tried for
        // the same field.
        missing[key] = nullptr;
        EXPECT_FALSE(JsonValue::as<Route>(missing)) << key << " null";
    }
    // Each row spoils one field, by type, by spelling or by value. Dates with a fraction of a
    // second are refused as well. lastUsedAt may be missing, but a value that cannot be read fails
    // the route instead of counting as no last use.
    const std::pair<const char*, Json> damaged[] = {
        {"mode", "Auto"},
        {"mode", "manual"},
        {"id", "not-a-uuid"},
        {"id", 7},
        {"uses", "12"},
        {"uses", 1.5},
        {"corrections", true},
        {"createdAt", "2025-11-02T09:15:00.250Z"},
        {"createdAt", 1762074900},
        {"lastUsedAt", "yesterday"},
        {"lastUsedAt", "2026-01-20T17:45:30.5Z"},
        {"builtIn", "false"},
        {"builtIn", 0},
        {"target", Json::parse(R"({"trash": []})")},
    };
    // Starting from a fresh copy in each round leaves a single wrong field, so a failure can be
    // blamed on the key that is printed.
    for (const auto& [key, value] : damaged) {
        Json route = fixtureRouteJson();
        route[key] = value;
        EXPECT_FALSE(JsonValue::as<Route>(route)) << key << " = " << value.dump();
    }
    Json noLastUse = fixtureRouteJson();
    noLastUse.erase("lastUsedAt");
    EXPECT_EQ(noLastUse.get<Route>().lastUsedAt, std::nullopt);
    // A number stored as floating point is accepted when it is whole: 12.0 reads as 12, whereas
    // 1.5 in the table above is refused.
    Json integralFloat = fixtureRouteJson();
    integralFloat["uses"] = 12.0;
    EXPECT_EQ(integralFloat.get<Route>(), fixtureRoute());
}

// Host texts compare by canonical equivalence, so é as one code point equals e followed by a
// combining accent. Folder paths compare as written, so "/a" and "/a/" differ. The case counts
// too: the same payload under another case is another value.
TEST(Route, EqualityComparesEveryPayload) {
    EXPECT_EQ(Matcher::host("caf\u00e9.example"), Matcher::host("cafe\u0301.example"));
    EXPECT_NE(Matcher::host("pdf"), Matcher::ext("pdf"));
    EXPECT_NE(Matcher::kind(FileKind::video), Matcher::sequence(FileKind::video));
    EXPECT_NE(Matcher::kind(FileKind::video), Matcher::kind(FileKind::image));
    EXPECT_NE(Target::folder("/a"), Target::monthly("/a"));
    EXPECT_NE(Target::sequence({"/s", "E", "", std::nullopt}), Target::sequence({"/s", "E", "", ""}));
    EXPECT_NE(Target::folder("/a"), Target::folder("/a/"));

    Route other = fixtureRoute();
    EXPECT_EQ(other, fixtureRoute());
    other.lastUsedAt.reset();
    EXPECT_NE(other, fixtureRoute());
}

// The rows change one condition at a time around the boundary: 4 uses are too few and 5 are
// enough, a single correction rules the route out, and a mode other than ask does too. A Trash
// target stays not ready even at 500 uses.
TEST(Route, ReadyForAutoNeedsAnAskingRouteUsedFiveTimesNeverCorrected) {
    struct Case {
        RouteMode mode;
        Target target;
        std::int64_t uses;
        std::int64_t corrections;
        bool ready;
    };
    const auto folder = Target::folder("/home/ada/Documents");
    const Case cases[] = {
        {RouteMode::ask, folder, 5, 0, true},
        {RouteMode::ask, folder, 40, 0, true},
        {RouteMode::ask, folder, 4, 0, false},
        {RouteMode::ask, folder, 5, 1, false},
        {RouteMode::automatic, folder, 5, 0, false},
        {RouteMode::off, folder, 5, 0, false},
        {RouteMode::ask, Target::trash(), 5, 0, false},
        {RouteMode::ask, Target::trash(), 500, 0, false},
        {RouteMode::ask, Target::monthly("/m"), 5, 0, true},
        {RouteMode::ask, Target::sequence({"/s", "E", "", std::nullopt}), 5, 0, true},
    };
    for (const auto& c : cases) {
        // The fixture begins as automatic with 12 uses and 1 correction, so all four fields have
        // to be overwritten, or a row would test leftovers.
        Route route = fixtureRoute();
        route.mode = c.mode;
        route.target = c.target;
        route.uses = c.uses;
        route.corrections = c.corrections;
        EXPECT_EQ(route.readyForAuto(), c.ready) << Json(route).dump();
        // Unlike readiness, this depends on the target alone, and so has to hold for routes in any
        // mode and with any counters from the table.
        EXPECT_EQ(route.canBeAutomatic(), !c.target.isTrash());
    }
}

// The host is shown exactly as stored, capitals and trailing space included. FileKind::other has a
// wording of its own, "Any file", as it names no particular kind.
TEST(Route, MatchLabels) {
    const std::pair<Matcher, const char*> cases[] = {
        {Matcher::host("Example.COM "), "Example.COM "},
        {Matcher::ext("pdf"), ".pdf files"},
        {Matcher::kind(FileKind::audio), "Any audio file"},
        {Matcher::kind(FileKind::other), "Any file"},
        {Matcher::kind(FileKind::video), "Any video"},
        {Matcher::sequence(FileKind::image), "Each new numbered folder's image"},
        {Matcher::screenshot(), "Screenshots"},
        {Matcher::installedApp(), "Installers for apps you have"},
        {Matcher::duplicate(), "Duplicate downloads"},
        {Matcher::unpackedArchive(), "Archives already unpacked"},
    };
    for (const auto& [matcher, label] : cases) {
        Route route = fixtureRoute();
        route.matcher = matcher;
        EXPECT_EQ(route.matchLabel(), label);
    }
}

TEST(Route, BuiltInsAreAddedOnlyWhereNoRouteCoversTheirFiles) {
    auto settings = LumaroSettings::defaults("/home/ada");
    // Taken before the routes are made, to bound createdAt from below. As createdAt is cut to
    // whole seconds it may lie before this moment: made at 10:00:00.700 it reads 10:00:00, so the
    // check cuts this value down as well.
    const Date before = now();
    const auto builtIns = Route::builtIns(settings);
    ASSERT_EQ(builtIns.size(), 4u);
    // The order is part of what is checked, since the loops below compare by index.
    const std::pair<Matcher, Target> expected[] = {
        {Matcher::screenshot(), Target::monthly("/home/ada/Pictures/Screenshots")},
        {Matcher::installedApp(), Target::trash()},
        {Matcher::duplicate(), Target::trash()},
        {Matcher::unpackedArchive(), Target::trash()},
    };
    for (size_t i = 0; i < builtIns.size(); ++i) {
        const Route& r = builtIns[i];
        EXPECT_EQ(r.matcher, expected[i].first);
        EXPECT_EQ(r.target, expected[i].second);
        EXPECT_EQ(r.mode, RouteMode::ask);
        EXPECT_EQ(r.uses, 0);
        EXPECT_EQ(r.corrections, 0);
        EXPECT_FALSE(r.lastUsedAt);
        EXPECT_TRUE(r.builtIn);
        EXPECT_GE(r.createdAt, std::chrono::floor<std::chrono::seconds>(before)) << "in whole seconds";
        // Cutting the value again changes nothing, which proves it holds no fraction; the JSON
        // form has no room for one.
        EXPECT_EQ(r.createdAt, std::chrono::floor<std::chrono::seconds>(r.createdAt));
        EXPECT_LE(r.createdAt, now());
    }
    // Ids are made new on each call and differ within one call, so a built-in route has to be
    // recognised by its matcher, not by its id.
    EXPECT_NE(builtIns[0].id, Route::builtIns(settings)[0].id);
    EXPECT_NE(builtIns[0].id, builtIns[1].id);

    std::vector<Route> routes;
    Route::addMissingBuiltIns(routes, settings);
    ASSERT_EQ(routes.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(routes[i].matcher, expected[i].first);

    // A learned screenshot route stands in for the built-in and keeps its own target and mode.
    Route learned = fixtureRoute();
    // Both entries of the list share the fixture's id, which does no harm because coverage is
    // judged by matcher. One of the four built-ins is covered, so three are appended: 2 + 3 = 5.
    learned.matcher = Matcher::screenshot();
    learned.target = Target::folder("/home/ada/Shots");
    std::vector<Route> mine{fixtureRoute(), learned};
    Route::addMissingBuiltIns(mine, settings);
    ASSERT_EQ(mine.size(), 5u);
    EXPECT_EQ(mine[0], fixtureRoute());
    EXPECT_EQ(mine[1], learned);
    EXPECT_EQ(mine[2].matcher, Matcher::installedApp());
    EXPECT_EQ(mine[3].matcher, Matcher::duplicate());
    EXPECT_EQ(mine[4].matcher, Matcher::unpackedArchive());
    // A second call finds a route for each built-in matcher and must leave the list untouched, so
    // the step can be repeated on a list that already had it.
    const auto again = mine;
    Route::addMissingBuiltIns(mine, settings);
    EXPECT_EQ(mine, again);
}

// These words are stored in files, so they have to stay as they are. The stored word for
// RouteMode::automatic is "auto"; the C++ name "automatic" is not accepted when reading, nor is
// another letter case.
TEST(RouteMode, RawWordsAreExact) {
    ASSERT_EQ(RouteMode::allCases.size(), 3u);
    const char* raw[] = {"ask", "auto", "off"};
    for (size_t i = 0; i < 3; ++i) {
        const RouteMode mode = RouteMode::allCases[i];
        EXPECT_EQ(mode.rawValue(), raw[i]);
        EXPECT_EQ(RouteMode::fromRaw(raw[i]), mode);
        EXPECT_EQ(Json(mode), raw[i]);
    }
    for (const char* wrong : {"Auto", "ASK", "automatic", ""})
        EXPECT_FALSE(RouteMode::fromRaw(wrong)) << wrong;
}
