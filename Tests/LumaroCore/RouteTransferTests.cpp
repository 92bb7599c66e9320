/*
 * Exercises the whole way routes travel between machines: export to JSON text with the home folder
 * written as "~", reading that text back under size, format, path and folder checks, and merging
 * the result into an existing list. Reading fails in two degrees, and the tests keep them apart: a
 * file that is wrong as a whole throws a ReadError, while a single bad route lands in the skipped
 * list with a label and a reason. The fixture gives each test a temporary home and turns thrown
 * errors into optionals. Some tests swap system calls for the length of a scope to count bytes or
 * force errors.
 */
#include "LumaroCore/Common/Json.h"
#include "LumaroCore/Records/LumaroSettings.h"
#include "LumaroCore/Records/RouteTransfer.h"
#include "LumaroCore/Records/Store.h"
#include "Platform/System/Sys.h"
#include "Support/TempDir.h"

#include <cerrno>
#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

using namespace lumaro;

namespace lumaro::RouteTransfer {
// GoogleTest finds PrintTo through the namespace of the printed type, so these functions must live
// here and not in the unnamed namespace below. Without them a failed comparison would print raw
// bytes instead of the label and reason.
void PrintTo(const Skipped& skipped, std::ostream* out) {
    *out << "{" << skipped.label << " | " << skipped.reason << "}";
}
void PrintTo(const PathRefusal& refusal, std::ostream* out) {
    *out << "refused: " << refusal.sentence;
}
void PrintTo(const ReadError& error, std::ostream* out) {
    *out << error.sentence();
}
} // namespace lumaro::RouteTransfer

using RouteTransfer::ReadError;
using RouteTransfer::Skipped;

namespace {

// A whole second on purpose: an exported date loses its fraction, and a route made with this one
// compares equal after the trip.
const Date kCreated = *Iso8601::parse("2025-11-02T09:15:00Z");
// The reason for an entry that does not decode as a route at all, as opposed to one that decodes
// but is refused for its content.
const std::string kUnreadable = "This version of Lumaro can't read it.";

// For a path that begins properly but holds a "." or ".." step or a NUL, or is too long. The path
// is quoted as the file had it, before "~" is replaced.
std::string notPlain(const std::string& path) {
    return "“" + path + "” isn't a plain folder path.";
}
// For a path that starts neither at the root nor at the user's own "~", such as "Documents" or
// "~alice/Files".
std::string notFull(const std::string& path) {
    return "“" + path + "” isn't a full folder path.";
}

// Gives each route a random id, so two routes from here are unequal even when all else matches.
// The merge tests rely on that to tell whose id was kept.
Route route(Matcher matcher, Target target, RouteMode mode = RouteMode::ask) {
    return Route{.id = Uuid::random(),
                 .matcher = std::move(matcher),
                 .target = std::move(target),
                 .mode = mode,
                 .uses = 3,
                 .corrections = 0,
                 .createdAt = kCreated,
                 .lastUsedAt = std::nullopt,
                 .builtIn = false};
}

// Drops the fraction of a second, as writing to a file does, so that a route stamped with now()
// can be compared with its imported copy.
Date wholeSeconds(Date date) {
    return dateFromSeconds(secondsSince1970(date));
}

// A routes file around `routes`, with the keys a file may carry in any order.
std::string routesFile(const Json& routes, const Json& version = 1) {
    // Only the format mark and the list go in at first. The version is a Json value and not an
    // int, so tests can also pass text, fractions or huge numbers.
    Json file{{"format", "lumaro-routes"}, {"routes", routes}};
    // A null version stands for a file without the key; this helper cannot write "version": null.
    if (!version.is_null()) file["version"] = version;
    return file.dump();
}

// A well-formed entry with a fresh id, to be spoiled in one place by the caller. With the default
// matcher its label is ".pdf files", which is what the expected skip lists show.
Json routeJson(const Json& target, const Json& matcher = {{"ext", {{"_0", "pdf"}}}}) {
    return {{"id", Uuid::random().string()},
            {"matcher", matcher},
            {"target", target},
            {"mode", "ask"},
            {"uses", 1},
            {"corrections", 0},
            {"createdAt", "2025-11-02T09:15:00Z"},
            {"builtIn", false}};
}

// Takes a std::string and not a C string, so a path with a NUL in the middle keeps what follows
// it.
Json folderJson(const std::string& path) {
    return {{"folder", {{"_0", path}}}};
}

// An empty result means the read went through. Other exceptions are not caught, so a failure of
// another sort cannot pass for a refusal.
std::optional<ReadError> readErrorOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const ReadError& error) {
        return error;
    }
    return std::nullopt;
}

// Supplies the home folder and the watched folders that the reading functions take as arguments,
// so the tests do not depend on the real home of whoever runs them.
class RouteTransferTest : public ::testing::Test {
protected:
    // These are just paths; a test that needs one of the folders on disk has to create it.
    std::vector<std::string> watched() const { return {home + "/Downloads", home + "/Desktop"}; }
    RouteTransfer::Incoming read(std::string_view bytes) const {
        return RouteTransfer::read(bytes, home, watched());
    }
    std::optional<ReadError> refusalOf(std::string_view bytes) const {
        return readErrorOf([&] { (void)read(bytes); });
    }
    // The same check as refusalOf, but through a path, so that opening the file, its type and its
    // size come into play as well.
    std::optional<ReadError> refusalOfFile(const std::string& path) const {
        return readErrorOf([&] { (void)RouteTransfer::readContentsOf(path, home, watched()); });
    }

    // The order of these members matters. They are built from top to bottom, so root must exist
    // before home is made in it, and home before its path goes into the environment; they are torn
    // down in reverse.
    test::TempDir root;
    std::string home = root.mkdirs("home");
    test::ScopedEnv homeOverride{"LUMARO_HOME", home.c_str()};
    test::ScopedEnv user{"USER", "lumarotester"};
};

} // namespace

// Compares the export byte by byte, so a change of key order, indentation or escaping shows up
// even where the JSON would mean the same.
TEST_F(RouteTransferTest, ExportIsSortedIndentedWithUnescapedSlashesAndHomeRelativePaths) {
    // The values are picked for their edges: a creation time with 750 ms that must vanish, the
    // home itself as a parent, a negative counter that is written as it stands, and a folder whose
    // name merely begins with the home's path.
    std::vector<Route> routes{
        Route{.id = *Uuid::parse("6F1C9A52-3B7E-4D0A-9E21-5C8B7A6D4E30"),
              .matcher = Matcher::ext("pdf"),
              .target = Target::folder(home + "/Documents/Invoices"),
              .mode = RouteMode::automatic,
              .uses = 12,
              .corrections = 1,
              .createdAt = kCreated + std::chrono::milliseconds(750),
              .lastUsedAt = Iso8601::parse("2026-01-20T17:45:30Z"),
              .builtIn = false},
        Route{.id = *Uuid::parse("0B5E3F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B"),
              .matcher = Matcher::sequence(FileKind::video),
              .target = Target::sequence({home, "Episode ", "", "Stills/Raw"}),
              .mode = RouteMode::off,
              .uses = 0,
              .corrections = 0,
              .createdAt = kCreated,
              .lastUsedAt = std::nullopt,
              .builtIn = true},
        Route{.id = *Uuid::parse("A0A0A0A0-B1B1-4C2C-8D3D-E4E4E4E4E4E4"),
              .matcher = Matcher::installedApp(),
              .target = Target::trash(),
              .mode = RouteMode::ask,
              .uses = -2,
              .corrections = 0,
              .createdAt = kCreated,
              .lastUsedAt = std::nullopt,
              .builtIn = false},
        Route{.id = *Uuid::parse("11111111-2222-4333-8444-555555555555"),
              .matcher = Matcher::host("example.com"),
              .target = Target::monthly(home + "work/Photos"), // a sibling folder, not inside the home
              .mode = RouteMode::ask,
              .uses = 1,
              .corrections = 0,
              .createdAt = kCreated,
              .lastUsedAt = std::nullopt,
              .builtIn = false},
    };
    // The export date is passed in and not taken from the clock, which is what makes the text the
    // same on each run.
    const std::string bytes =
        RouteTransfer::exportRoutes(routes, home, *Iso8601::parse("2026-02-03T04:05:06Z"));

    // Keys are in alphabetical order on each level, so "sub" comes before "suffix". A missing last
    // use leaves its key out, an empty payload stays {}, and there is no newline after the last
    // brace. The temporary home is spliced in because its name is not known beforehand.
    const std::string expected = R"({
  "exportedAt": "2026-02-03T04:05:06Z",
  "format": "lumaro-routes",
  "routes": [
    {
      "builtIn": false,
      "corrections": 1,
      "createdAt": "2025-11-02T09:15:00Z",
      "id": "6F1C9A52-3B7E-4D0A-9E21-5C8B7A6D4E30",
      "lastUsedAt": "2026-01-20T17:45:30Z",
      "matcher": {
        "ext": {
          "_0": "pdf"
        }
      },
      "mode": "auto",
      "target": {
        "folder": {
          "_0": "~/Documents/Invoices"
        }
      },
      "uses": 12
    },
    {
      "builtIn": true,
      "corrections": 0,
      "createdAt": "2025-11-02T09:15:00Z",
      "id": "0B5E3F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B",
      "matcher": {
        "sequence": {
          "_0": "video"
        }
      },
      "mode": "off",
      "target": {
        "sequence": {
          "parent": "~",
          "prefix": "Episode ",
          "sub": "Stills/Raw",
          "suffix": ""
        }
      },
      "uses": 0
    },
    {
      "builtIn": false,
      "corrections": 0,
      "createdAt": "2025-11-02T09:15:00Z",
      "id": "A0A0A0A0-B1B1-4C2C-8D3D-E4E4E4E4E4E4",
      "matcher": {
        "installedApp": {}
      },
      "mode": "ask",
      "target": {
        "trash": {}
      },
      "uses": -2
    },
    {
      "builtIn": false,
      "corrections": 0,
      "createdAt": "2025-11-02T09:15:00Z",
      "id": "11111111-2222-4333-8444-555555555555",
      "matcher": {
        "host": {
          "_0": "example.com"
        }
      },
      "mode": "ask",
      "target": {
        "monthly": {
          "_0": ")" + home + R"(work/Photos"
        }
      },
      "uses": 1
    }
  ],
  "version": 1
})";
    EXPECT_EQ(bytes, expected);
}

// The home passed in is a symlink, and paths spelled through the link as well as paths spelled
// through the real folder must both shorten to "~".
TEST_F(RouteTransferTest, PortablePathsUseTheHomeAsGivenOrInCanonicalForm) {
    const std::string link = root / "home-link";
    ASSERT_EQ(::symlink(home.c_str(), link.c_str()), 0);
    // A match has to end at a path separator. home + "work" begins with the same characters as the
    // home but is a sibling of it, so it is written in full.
    const std::pair<std::string, std::string> cases[] = {
        {home, "~"},
        {home + "/Documents/Invoices", "~/Documents/Invoices"},
        {link + "/Documents", "~/Documents"},
        {link, "~"},
        {home + "work", home + "work"},
        {"/mnt/data/Photos", "/mnt/data/Photos"},
        {"/", "/"},
    };
    for (const auto& [path, portable] : cases) {
        EXPECT_EQ(RouteTransfer::portablePath(path, link), portable) << path;
    }
}

TEST_F(RouteTransferTest, TextThatIsNotUtf8IsNotExportedUnderAnotherName) {
    // The byte E9 on its own is é in Latin-1 but not valid UTF-8. Linux allows such a folder name
    // while JSON text cannot carry it, so the export throws and does not put a replacement
    // character into the path.
    const std::vector<Route> routes{route(Matcher::ext("pdf"), Target::folder(home + "/Caf\xe9"))};
    EXPECT_THROW((void)RouteTransfer::exportRoutes(routes, home, now()), Json::type_error);

    // Which routes an export has to leave out, and why.
    const std::string folder = "its folder's name isn't valid UTF-8";
    const std::string name = "its name isn't valid UTF-8";
    // Literals such as "W\xe9" "ek" are split because a hex escape takes in as many hex digits as
    // follow, and the e would become part of it. An invalid target path is reported as the
    // folder's name, whereas an invalid prefix or matcher text is reported as the route's own
    // name.
    const std::pair<Route, std::optional<std::string>> cases[] = {
        {route(Matcher::ext("pdf"), Target::folder(home + "/Café")), std::nullopt},
        {route(Matcher::ext("pdf"), Target::folder(home + "/Caf\xe9")), folder},
        {route(Matcher::ext("pdf"), Target::monthly("/mnt/\xff/Scans")), folder},
        {route(Matcher::sequence(FileKind::document), Target::sequence({home + "/W\xe9" "ek", "Week ", "", std::nullopt})),
         folder},
        {route(Matcher::sequence(FileKind::document), Target::sequence({home + "/Work", "W\xe9" "ek ", "", std::nullopt})),
         name},
        {route(Matcher::ext("p\xe9" "f"), Target::folder(home + "/Documents")), name},
        {route(Matcher::host("example.test"), Target::trash()), std::nullopt},
    };
    // Names the case by its index, since some of the paths are not printable text.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(RouteTransfer::unwritable(cases[i].first, home), cases[i].second) << "case " << i;
}

// Covers each matcher and target case, and also optional parts that are present, absent or empty,
// to show that nothing is lost or skipped between writing and reading.
TEST_F(RouteTransferTest, EveryKindOfRouteSurvivesExportToAPrivateFileAndImport) {
    const Date used = now();
    std::vector<Route> routes{
        route(Matcher::host("example.com"), Target::folder(home + "/Documents/Invoices"),
              RouteMode::automatic),
        route(Matcher::ext("pdf"), Target::monthly(home + "/Documents/Scans")),
        route(Matcher::kind(FileKind::audio), Target::folder("/mnt/data/Music"), RouteMode::off),
        route(Matcher::screenshot(), Target::monthly(home + "/Pictures/Screenshots")),
        route(Matcher::installedApp(), Target::trash()),
        route(Matcher::sequence(FileKind::image),
              Target::sequence({home + "/Pictures/Shoots", "Shoot ", " (raw)", "Stills/Raw"})),
        route(Matcher::sequence(FileKind::video),
              Target::sequence({home + "/Videos", "", "x", std::nullopt})),
        route(Matcher::duplicate(), Target::trash(), RouteMode::off),
        route(Matcher::unpackedArchive(), Target::trash()),
    };
    // now() normally carries a fraction of a second, which the file will not keep.
    routes[0].createdAt = used;
    routes[0].lastUsedAt = used;
    // The flag has to survive the reading step. Clearing it for newly added routes is the work of
    // merge, not of read.
    routes[4].builtIn = true;
    routes[5].corrections = 2;

    const std::string file = root / "Routes.json";
    ASSERT_TRUE(Store::writePrivately(RouteTransfer::exportRoutes(routes, home, used), file));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type. Owner read and write is all that
    // may be left, as the file lists the user's folders.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const auto incoming = RouteTransfer::readContentsOf(file, home, watched());
    // Compared with an empty list and not tested with empty(), so that a failure prints which
    // routes were skipped and why.
    EXPECT_EQ(incoming.skipped, std::vector<Skipped>{});
    // The expected dates are cut just before comparing; until here the originals kept their
    // fraction, so the export had something to drop.
    routes[0].createdAt = wholeSeconds(used);
    routes[0].lastUsedAt = wholeSeconds(used);
    EXPECT_EQ(incoming.routes, routes);
}

TEST_F(RouteTransferTest, WholeFilesAreRefusedForWhatTheyAre) {
    // A real export, to be cut in half or given one extra character in the table, so that the
    // broken files are near misses and not plain nonsense.
    const std::string exported = RouteTransfer::exportRoutes(
        {route(Matcher::ext("pdf"), Target::folder(home + "/Documents"))}, home, now());
    // The order of the checks shows here: a file with version 2 but no routes list is not a routes
    // file, and only a well-formed one is called newer. The version must be a whole number, so 2.0
    // counts as 2 while 1.5, 1e30 and "1" are refused. A missing version, 0 and -3 are read like
    // version 1, and unknown keys do not matter.
    const std::pair<std::string, std::optional<ReadError>> cases[] = {
        {"", ReadError::notRoutes()},
        {"not json", ReadError::notRoutes()},
        {exported.substr(0, exported.size() / 2), ReadError::notRoutes()},
        {exported + "]", ReadError::notRoutes()},
        {"[]", ReadError::notRoutes()},
        {R"({"routes": []})", ReadError::notRoutes()},
        {R"({"format": "other-routes", "routes": []})", ReadError::notRoutes()},
        {R"({"format": "Lumaro-Routes", "routes": []})", ReadError::notRoutes()},
        {R"({"format": 5, "routes": []})", ReadError::notRoutes()},
        {R"({"format": "lumaro-routes"})", ReadError::notRoutes()},
        {R"({"format": "lumaro-routes", "routes": null})", ReadError::notRoutes()},
        {R"({"format": "lumaro-routes", "routes": {}})", ReadError::notRoutes()},
        {R"({"format": "lumaro-routes", "routes": "[]"})", ReadError::notRoutes()},
        {routesFile(Json::array(), "1"), ReadError::notRoutes()},
        {routesFile(Json::array(), 1.5), ReadError::notRoutes()},
        {routesFile(Json::array(), 1e30), ReadError::notRoutes()},
        {R"({"format": "lumaro-routes", "version": 2})", ReadError::notRoutes()},
        {routesFile(Json::array(), 2), ReadError::newerVersion()},
        {routesFile(Json::array(), 2.0), ReadError::newerVersion()},
        {routesFile(Json::array(), 40), ReadError::newerVersion()},
        {routesFile(Json::array(), 1), std::nullopt},
        {routesFile(Json::array(), nullptr), std::nullopt},
        {routesFile(Json::array(), 0), std::nullopt},
        {routesFile(Json::array(), -3), std::nullopt},
        {R"({"format": "lumaro-routes", "version": 1, "exportedAt": [1, {}], "extra": 2, "routes": []})",
         std::nullopt},
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_EQ(refusalOf(bytes), expected) << bytes;
    }
    // A file with an empty list is a valid one: it yields no routes and no skipped entries, and is
    // not an error.
    EXPECT_EQ(read(routesFile(Json::array())), RouteTransfer::Incoming{});
}

TEST_F(RouteTransferTest, RefusalsSayWhyInTheirOwnSentence) {
    const std::pair<ReadError, std::string> cases[] = {
        {ReadError::unreadable(), "Lumaro couldn't open that file."},
        {ReadError::tooLarge(), "That file is too big to be a Lumaro routes file."},
        {ReadError::notRoutes(), "That file isn't a Lumaro routes file. Use one made with Export Routes…"},
        {ReadError::newerVersion(),
         "That file was made by a newer version of Lumaro. Update Lumaro, then import it again."},
    };
    // Both ways of asking must give the same words, so code that knows just what() still shows the
    // user the full sentence.
    for (const auto& [error, sentence] : cases) {
        EXPECT_EQ(error.sentence(), sentence);
        EXPECT_STREQ(error.what(), sentence.c_str());
    }
}

TEST_F(RouteTransferTest, FiveMillionBytesAreReadAndOneMoreIsTooLarge) {
    std::string limit = routesFile(Json::array());
    // JSON allows spaces after the value, so the padded text remains a valid routes file and its
    // length is the one thing under test.
    limit.resize(RouteTransfer::maxBytes, ' ');
    const std::string over = limit + " ";
    EXPECT_EQ(refusalOf(limit), std::nullopt);
    EXPECT_EQ(refusalOf(over), ReadError::tooLarge());

    const std::string atLimit = root.write("limit.json", limit);
    const std::string overLimit = root.write("over.json", over);
    EXPECT_EQ(refusalOfFile(atLimit), std::nullopt);

    // Counts what is really read from the file. The replacement still passes each call on, so the
    // reading goes ahead as usual.
    size_t bytesRead = 0;
    sys::ScopedCalls calls;
    calls->read = [&bytesRead](int fd, void* buffer, size_t count) {
        const ssize_t n = sys::systemCalls().read(fd, buffer, count);
        // A failed read returns -1, which would wrap to a huge number if it were added to an
        // unsigned count.
        if (n > 0) bytesRead += static_cast<size_t>(n);
        return n;
    };
    EXPECT_EQ(refusalOfFile(overLimit), ReadError::tooLarge());
    EXPECT_EQ(bytesRead, 0u) << "the size alone refuses it";

    // A file whose size the system does not know (as below /proc) is read no further than one byte
    // past the limit.
    calls->statx = [](int dirfd, const char* path, int flags, unsigned mask, struct statx* out) {
        const int result = sys::systemCalls().statx(dirfd, path, flags, mask, out);
        // Hides the size alone. The file type is left as reported, so the file still passes as a
        // regular one and the limit has to be kept while reading.
        if (result == 0) out->stx_size = 0;
        return result;
    };
    // Three times the limit, so that reading to the end would give a clearly different count from
    // stopping just past the limit.
    root.write("much-over.json", std::string(3 * RouteTransfer::maxBytes, ' '));
    EXPECT_EQ(refusalOfFile(root / "much-over.json"), ReadError::tooLarge());
    // One byte beyond the limit is enough to tell a file that is exactly full from one that is too
    // large. The count was still 0 after the previous refusal, so it belongs to this file alone.
    EXPECT_EQ(bytesRead, RouteTransfer::maxBytes + 1);
}

// Opening a FIFO for reading normally blocks until someone opens it for writing. Nobody does so
// here, so code that waited would hang this test instead of failing it.
TEST_F(RouteTransferTest, OnlyARegularFileIsReadAndNothingWaitsForAWriter) {
    const std::string fifo = root / "routes.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = root.mkdirs("Routes.json");
    const std::string real = root.write("real.json", routesFile(Json::array()));
    const std::string link = root / "link.json";
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    // Anything that is not a regular file gets the same answer as a missing one, including
    // /dev/zero, which would supply bytes without end. A symlink is judged by what it points to,
    // so one to a regular file is read.
    const std::pair<std::string, std::optional<ReadError>> cases[] = {
        {fifo, ReadError::unreadable()},
        {folder, ReadError::unreadable()},
        {"/dev/zero", ReadError::unreadable()},
        {"/dev/null", ReadError::unreadable()},
        {root / "missing.json", ReadError::unreadable()},
        {link, std::nullopt},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(refusalOfFile(path), expected) << path;
    }

    // The link was read without trouble just above, so the refusal that follows can come only from
    // the failing read.
    sys::ScopedCalls calls;
    calls->read = [](int, void*, size_t) -> ssize_t {
        errno = EIO;
        return -1;
    };
    EXPECT_EQ(refusalOfFile(link), ReadError::unreadable());
}

// Sends one list with many kinds of bad entry through read, to show that each is dropped with its
// own reason and that the good ones between them still arrive in order.
TEST_F(RouteTransferTest, HostileRoutesAreSkippedWithTheirReasonWhileTheRestImport) {
    root.mkdirs("home/Downloads");
    root.mkdirs("home/Documents/Invoices");
    // Two links with harmless names, one leading to a watched folder and one to a system folder.
    // They can be refused only if the path is resolved before it is judged.
    ASSERT_EQ(::symlink((home + "/Downloads").c_str(), (home + "/Incoming").c_str()), 0);
    ASSERT_EQ(::symlink("/etc", (home + "/Settings").c_str()), 0);
    // Grows by two characters a round and ends at 5001, beyond the 4096 of PATH_MAX on Linux,
    // though each single step of the path is short.
    std::string longPath = "~";
    while (longPath.size() < 5000)
        longPath += "/a";

    Json withoutID = routeJson(folderJson("~/Documents/Invoices"));
    withoutID.erase("id");
    Json textUses = routeJson(folderJson("~/Documents/Invoices"));
    textUses["uses"] = "12";
    // Decodes without error but asks for things an import does not grant: a Trash route that acts
    // on its own, and counters below zero. It is to be corrected and kept, not skipped.
    Json autoTrash = routeJson({{"trash", Json::object()}}, {{"duplicate", Json::object()}});
    autoTrash["mode"] = "auto";
    autoTrash["uses"] = -4;
    autoTrash["corrections"] = -1;
    // Two routes for the same files with different targets. Reading keeps both, and the merge at
    // the end has to settle them.
    Json first = routeJson(folderJson("~/Documents/Invoices"), {{"ext", {{"_0", "mov"}}}});
    Json again = routeJson(folderJson("/mnt/data/Films"), {{"ext", {{"_0", "mov"}}}});

    // Of the 22 entries 18 are skipped and 4 survive. The path with the NUL gives its length, 11 +
    // 1 + 9 = 21, because building it from a bare literal would stop at the NUL.
    const Json routes{
        first,
        7,
        "route",
        withoutID,
        textUses,
        routeJson(folderJson("~/Documents"), {{"zip", {{"_0", "x"}}}}),
        routeJson(folderJson(std::string("~/Documents\0/Invoices", 21))),
        routeJson(folderJson("~/../../etc")),
        routeJson(folderJson("/home/x/../y")),
        routeJson(folderJson("Documents/Invoices")),
        routeJson(folderJson("~alice/Files")),
        routeJson(folderJson(longPath)),
        routeJson(folderJson("~")),
        routeJson(folderJson("~/Downloads/")),
        routeJson(folderJson("~/Incoming")),
        routeJson(folderJson("/etc/cron.d")),
        routeJson(folderJson("~/Settings/lumaro")),
        routeJson(folderJson("~/.config/lumaro")),
        routeJson(folderJson("~/Documents"), {{"host", {{"_0", " \n\t"}}}}),
        routeJson(folderJson("~/Documents"), {{"ext", {{"_0", " key "}}}}),
        autoTrash,
        again,
    };
    const auto incoming = read(routesFile(routes));

    // The reasons are in file order. The first five entries do not decode, so there is no matcher
    // to take a label from and they are called "A route". Folders are judged after links are
    // followed: "~/Incoming" is reported as "Downloads", and "~/Settings/lumaro" as a system
    // folder because it leads into /etc.
    const std::vector<Skipped> skipped{
        {"A route", kUnreadable},
        {"A route", kUnreadable},
        {"A route", kUnreadable},
        {"A route", kUnreadable},
        {"A route", kUnreadable},
        {".pdf files", notPlain("~/Documents␀/Invoices")}, // the NUL shown, not hiding the rest
        {".pdf files", notPlain("~/../../etc")},
        {".pdf files", notPlain("/home/x/../y")},
        {".pdf files", notFull("Documents/Invoices")},
        {".pdf files", notFull("~alice/Files")},
        {".pdf files", notPlain(longPath)},
        {".pdf files", "Lumaro won't put files loose in your home folder. Pick a folder inside it."},
        {".pdf files", "Lumaro watches “Downloads”, so it can't also be where files go."},
        {".pdf files", "Lumaro watches “Downloads”, so it can't also be where files go."},
        {".pdf files", "“cron.d” is a system folder. Lumaro only files things into your own folders."},
        {".pdf files", "“lumaro” is a system folder. Lumaro only files things into your own folders."},
        {".pdf files", "“lumaro” is inside a folder where apps keep their data."},
        {" \n\t", "It doesn't say which files it's for."},
    };
    EXPECT_EQ(incoming.skipped, skipped);

    ASSERT_EQ(incoming.routes.size(), 4u);
    // The "~" of the file has been replaced by the home given to read, so routes leave it with
    // full local paths.
    EXPECT_EQ(incoming.routes[0].target, Target::folder(home + "/Documents/Invoices"));
    EXPECT_EQ(incoming.routes[1].matcher, Matcher::ext(" key ")) << "only an empty text is refused";
    EXPECT_EQ(incoming.routes[2].matcher, Matcher::duplicate());
    EXPECT_EQ(incoming.routes[2].mode, RouteMode::ask) << "the Trash is never automatic";
    // Counters below zero are raised to zero, here from -4 and -1, and the route is kept.
    EXPECT_EQ(incoming.routes[2].uses, 0);
    EXPECT_EQ(incoming.routes[2].corrections, 0);
    EXPECT_EQ(incoming.routes[3].target, Target::folder("/mnt/data/Films"));

    // The same files twice: both arrive, and merging keeps one route holding the later one's values.
    std::vector<Route> list;
    // The first number counts added routes, the second updated ones. The first "mov" route, " key
    // " and the duplicates route are new; the second "mov" route then finds the first already in
    // the list and updates it, so 3 + 1 accounts for all four.
    EXPECT_EQ(RouteTransfer::merge(incoming.routes, list), (RouteTransfer::MergeCounts{3, 1}));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].target, Target::folder("/mnt/data/Films"));
}

// The parts of a numbered folder's name and the path inside it become pieces of real paths, so
// each is checked apart from the parent folder.
TEST_F(RouteTransferTest, NumberedFolderNamesAndTheFolderInsideMustBePlain) {
    using Sequence = Target::Sequence;
    const std::string parent = home + "/Videos/Show";
    const std::string label = "Each new numbered folder's video";
    // Prefix or suffix may be empty but not both, and neither may hold a slash, a colon or a NUL.
    // The inner path must be relative, with no empty, "." or ".." step and no slash at the end; to
    // have none, sub is left out, as "" is refused. The last two rows show that the parent goes
    // through the same checks as any other target folder.
    const std::pair<Sequence, std::optional<std::string>> cases[] = {
        {{parent, "Episode ", "", std::nullopt}, std::nullopt},
        {{parent, "", " (cut)", "Stills"}, std::nullopt},
        {{parent, "Ep", "", "Stills/Raw"}, std::nullopt},
        {{parent, "Episode/", "", std::nullopt}, "Its numbered folder name “Episode/” isn't a folder name."},
        {{parent, "Ep:", "", std::nullopt}, "Its numbered folder name “Ep:” isn't a folder name."},
        {{parent, "Ep", "a/b", std::nullopt}, "Its numbered folder name “a/b” isn't a folder name."},
        {{parent, std::string("Ep\0x", 4), "", std::nullopt},
         "Its numbered folder name “Ep␀x” isn't a folder name."},
        {{parent, "", "", std::nullopt}, "Its numbered folders have no name."},
        {{parent, "Ep", "", "/Stills"},
         "Its folder inside each numbered folder, “/Stills”, isn't a plain folder path."},
        {{parent, "Ep", "", "Stills/"},
         "Its folder inside each numbered folder, “Stills/”, isn't a plain folder path."},
        {{parent, "Ep", "", "a//b"},
         "Its folder inside each numbered folder, “a//b”, isn't a plain folder path."},
        {{parent, "Ep", "", "./Stills"},
         "Its folder inside each numbered folder, “./Stills”, isn't a plain folder path."},
        {{parent, "Ep", "", "a/../.."},
         "Its folder inside each numbered folder, “a/../..”, isn't a plain folder path."},
        {{parent, "Ep", "", ""}, "Its folder inside each numbered folder, “”, isn't a plain folder path."},
        {{parent, "Ep", "", std::string("a\0/..", 5)},
         "Its folder inside each numbered folder, “a␀/..”, isn't a plain folder path."},
        {{"~/../Show", "Ep", "", std::nullopt}, notPlain("~/../Show")},
        {{"~/Downloads", "Ep", "", std::nullopt},
         "Lumaro watches “Downloads”, so it can't also be where files go."},
    };
    for (const auto& [series, expected] : cases) {
        Route candidate = route(Matcher::sequence(FileKind::video), Target::sequence(series));
        // problem takes the route itself and may rewrite its path to the local form, so a copy is
        // needed to prove that a refusal changed nothing.
        const Route before = candidate;
        EXPECT_EQ(RouteTransfer::problem(candidate, home, watched()), expected)
            << series.prefix << series.suffix;
        if (expected) {
            EXPECT_EQ(candidate, before) << "a refused route is left as it was";
        } else {
            // On success the route holds the resolved parent. The folder was not created on disk,
            // so a missing folder is no reason to refuse.
            EXPECT_EQ(candidate.target.series().parent, parent);
        }
        // Holds after acceptance and refusal alike, so the label can be used in a message once the
        // check has run.
        EXPECT_EQ(candidate.matchLabel(), label);
    }
}

TEST_F(RouteTransferTest, LocalPathsAreTheCanonicalFormOfPlainFullPaths) {
    root.mkdirs("home/Documents/Invoices");
    // A link inside the home, to tell a path that is merely joined together from one that is
    // resolved.
    ASSERT_EQ(::symlink((home + "/Documents").c_str(), (home + "/Docs").c_str()), 0);
    using Answer = std::variant<std::string, RouteTransfer::PathRefusal>;
    // Wraps the sentence in a PathRefusal, so a table row can hold either of the two answers in
    // one type.
    const auto refusal = [](std::string sentence) {
        return Answer(RouteTransfer::PathRefusal{std::move(sentence)});
    };
    // Links are followed as far as the path exists and the missing rest is kept, so "~/Docs/New
    // Folder" becomes Documents/New Folder. A trailing slash goes away, but "." and ".." are
    // refused and not tidied up. Just a whole step of ".." counts, so "..hidden" is an ordinary
    // name. "~" alone resolves here; refusing it as a target is a separate check.
    const std::pair<std::string, Answer> cases[] = {
        {"~/Documents/Invoices", home + "/Documents/Invoices"},
        {"~/Docs/Invoices/", home + "/Documents/Invoices"},
        {"~/Docs/New Folder", home + "/Documents/New Folder"},
        {"~", home},
        {home + "/Documents", home + "/Documents"},
        {"/mnt/data", "/mnt/data"},
        {"~alice/Files", refusal(notFull("~alice/Files"))},
        {"Documents", refusal(notFull("Documents"))},
        {"", refusal(notFull(""))},
        {"~/./Documents", refusal(notPlain("~/./Documents"))},
        {"~/Documents/..", refusal(notPlain("~/Documents/.."))},
        {"/..", refusal(notPlain("/.."))},
        {"~/..hidden", home + "/..hidden"},
        {std::string("/mnt\0/data", 10), refusal(notPlain("/mnt␀/data"))},
        {"/" + std::string(PATH_MAX, 'a'), refusal(notPlain("/" + std::string(PATH_MAX, 'a')))},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(RouteTransfer::localPath(path, home), expected) << path;
    }
}

// A route for files already covered replaces the settings of the existing one but not its
// identity. Other routes go to the end, so the positions of those already in the list do not move.
TEST_F(RouteTransferTest, MergeUpdatesTheRouteForTheSameFilesInPlaceAndAppendsTheRest) {
    std::vector<Route> list = Route::builtIns(LumaroSettings{});
    const Route pdf = route(Matcher::ext("pdf"), Target::folder(home + "/Documents"));
    list.push_back(pdf);
    // Gives the existing route a last use that the incoming one lacks, so that clearing it can be
    // seen.
    list.back().lastUsedAt = now();
    const std::vector<Route> before = list;

    Route newPdf = route(Matcher::ext("pdf"), Target::monthly(home + "/Scans"), RouteMode::automatic);
    // A creation date unlike the existing one, so the check below can tell whose date was kept.
    newPdf.createdAt = kCreated + std::chrono::hours(1);
    newPdf.uses = 9;
    newPdf.corrections = 1;
    Route host = route(Matcher::host("example.com"), Target::folder(home + "/Invoices"));
    // Claims to be built in, which a route from a file must not become when it is added.
    host.builtIn = true;
    host.lastUsedAt = kCreated;
    Route duplicates = route(Matcher::duplicate(), Target::trash(), RouteMode::off);
    const auto counts = RouteTransfer::merge({newPdf, host, duplicates}, list);

    // One added, the host route, and two updated, the pdf and duplicates routes.
    EXPECT_EQ(counts, (RouteTransfer::MergeCounts{1, 2}));
    ASSERT_EQ(list.size(), before.size() + 1);
    // The pdf route was last in the list before merging, so its old index still finds it if the
    // update was made in place.
    const Route& updated = list[before.size() - 1];
    EXPECT_EQ(updated.id, pdf.id);
    EXPECT_EQ(updated.createdAt, pdf.createdAt);
    EXPECT_EQ(updated.target, newPdf.target);
    EXPECT_EQ(updated.mode, RouteMode::automatic);
    EXPECT_EQ(updated.uses, 9);
    EXPECT_EQ(updated.corrections, 1);
    EXPECT_EQ(updated.lastUsedAt, std::nullopt) << "a use the file does not have is cleared";

    // Index 2 is the duplicates route among the built-ins. The incoming one is not marked built
    // in, yet the flag and the id of the existing route stay, while its mode is taken over.
    const Route& builtIn = list[2];
    EXPECT_EQ(builtIn.matcher, Matcher::duplicate());
    EXPECT_TRUE(builtIn.builtIn);
    EXPECT_EQ(builtIn.id, before[2].id);
    EXPECT_EQ(builtIn.mode, RouteMode::off);

    const Route& added = list.back();
    // An added route gets an id of its own and does not bring along the one from the file. Its
    // dates do come from the file, as there is no local history to prefer.
    EXPECT_NE(added.id, host.id);
    EXPECT_FALSE(added.builtIn) << "a route never arrives built in";
    EXPECT_EQ(added.matcher, host.matcher);
    EXPECT_EQ(added.target, host.target);
    EXPECT_EQ(added.createdAt, kCreated);
    EXPECT_EQ(added.lastUsedAt, kCreated);
}

TEST_F(RouteTransferTest, MergeKnowsTheSameFilesByMatcherEqualityAlone) {
    // The accented letter is written here as the single code point U+00E9, in UTF-8 bytes, so the
    // spelling does not depend on how an editor saves it.
    std::vector<Route> list{
        route(Matcher::ext("caf\xc3\xa9"), Target::trash()),
        route(Matcher::kind(FileKind::video), Target::trash()),
        route(Matcher::host("example.com"), Target::trash()),
    };
    // The first and fifth entries match existing routes; the other four are near misses that must
    // be added. Upper case makes another word, a kind and a sequence of the same FileKind are
    // different matchers, and so are a host and an extension with the same text.
    const std::vector<Route> incoming{
        route(Matcher::ext("cafe\xcc\x81"), Target::folder(home + "/Cafe")), // the same word, decomposed
        route(Matcher::ext("CAF\xc3\x89"), Target::trash()),
        route(Matcher::sequence(FileKind::video), Target::trash()),
        route(Matcher::kind(FileKind::audio), Target::trash()),
        route(Matcher::host("example.com"), Target::folder(home + "/Web")),
        route(Matcher::ext("example.com"), Target::trash()),
    };
    EXPECT_EQ(RouteTransfer::merge(incoming, list), (RouteTransfer::MergeCounts{4, 2}));
    // The update came through the decomposed spelling, e followed by U+0301, which shows that the
    // comparison goes by the text's meaning and not by its bytes.
    EXPECT_EQ(list[0].target, Target::folder(home + "/Cafe"));
    EXPECT_EQ(list[2].target, Target::folder(home + "/Web"));
}
