/*
 * Looks up where a downloaded file came from in the databases that Chromium-type browsers and
 * Firefox keep. Each test writes browser records under a temporary home, lists the databases
 * present there, and asks them about one or more paths. A lookup carries the file's path, its time
 * and the databases already asked, so state passes from one search to the next through the lookups
 * themselves. Databases are copied to a scratch folder, which must be empty again after a search.
 */
#include "LumaroCore/Facts/DownloadRecords.h"
#include "Platform/System/DatabaseCopy.h"
#include "Support/BrowserRecords.h"
#include "Support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace lumaro {
namespace {

using DownloadRecords::Database;
using Sources = std::vector<std::string>;

// Records and lookups are timed relative to this one fixed moment, so no result depends on when
// the tests run.
constexpr std::int64_t kNow = 1'797'552'720;

// The folders are built from home, which must therefore stay the first member.
struct Profiles : testing::Test {
    test::TempDir home;
    std::string config = home / ".config";
    std::string scratch = home.mkdirs("scratch");
    std::string downloads = home.mkdirs("Downloads");

    // An empty asked list means no database has been consulted for this file yet.
    DownloadRecords::Lookup lookup(const std::string& name, std::int64_t since = kNow) const {
        return {.path = downloads + "/" + name, .since = dateFromSeconds(since), .asked = {}};
    }
    // The lookups are taken by reference because a search notes in them which databases it asked.
    // The databases are listed afresh on each call, so a test may add records between two
    // searches.
    std::vector<Sources> find(std::vector<DownloadRecords::Lookup>& lookups) const {
        return DownloadRecords::find(lookups, DownloadRecords::present(home.path(), config), scratch);
    }
};

TEST_F(Profiles, FindsEveryProfileOfEachBrowser) {
    // Only the place of each database matters here, so every record can hold the same path and
    // address.
    test::recordChromiumDownload(config + "/chromium/Default", "/x", "http://a/", "", "", kNow, kNow);
    test::recordChromiumDownload(config + "/BraveSoftware/Brave-Browser/Profile 2", "/x", "http://a/", "", "",
                                 kNow, kNow);
    test::recordFirefoxDownload(home / ".mozilla/firefox/ab12.default-esr", "/x", "http://a/", "", kNow);
    test::recordFirefoxDownload(config + "/mozilla/firefox/cd34.default", "/x", "http://a/", "", kNow);
    // A profile kept elsewhere, named by profiles.ini.
    test::recordFirefoxDownload(home / "elsewhere/profile", "/x", "http://a/", "", kNow);
    // IsRelative=1 resolves Path against the folder of profiles.ini, IsRelative=0 takes it as
    // absolute. The ab12 profile is both named here and present in that folder, yet must be listed
    // once.
    test::writeFile(
        home / ".mozilla/firefox/profiles.ini",
        "[Profile0]\nName=default\nIsRelative=1\nPath=ab12.default-esr\n\n[Profile1]\nName=other\n"
        "IsRelative=0\nPath=" +
            home / "elsewhere/profile" + "\n");
    home.mkdirs(".config/google-chrome/Default"); // no history yet

    // The comparison is sensitive to order: Chromium databases come before Firefox ones, and each
    // group runs by path in byte order, so “BraveSoftware” precedes “chromium”.
    const std::vector<Database> expected{
        {Database::Browser::chromium, config + "/BraveSoftware/Brave-Browser/Profile 2/History"},
        {Database::Browser::chromium, config + "/chromium/Default/History"},
        {Database::Browser::firefox, home / ".config/mozilla/firefox/cd34.default/places.sqlite"},
        {Database::Browser::firefox, home / ".mozilla/firefox/ab12.default-esr/places.sqlite"},
        {Database::Browser::firefox, home / "elsewhere/profile/places.sqlite"},
    };
    EXPECT_EQ(DownloadRecords::present(home.path(), config), expected);
}

TEST_F(Profiles, ChromiumRecordGivesTheAddressAndThePage) {
    const std::string profile = config + "/chromium/Default";
    // Two page addresses are recorded, /orders and /orders/7. The result must hold the second,
    // after the file's own address.
    test::recordChromiumDownload(profile, downloads + "/report.pdf", "https://cdn.example.net/r/report.pdf",
                                 "https://shop.example.com/orders", "https://shop.example.com/orders/7",
                                 kNow - 5, kNow);
    // The page recorded here equals the file's address, so it must not appear as a second source.
    test::recordChromiumDownload(profile, downloads + "/direct.zip", "http://127.0.0.1:8000/direct.zip",
                                 "http://127.0.0.1:8000/direct.zip", "", kNow - 5, kNow);
    // An earlier file of the same name, long gone: its record is not this file's.
    test::recordChromiumDownload(profile, downloads + "/old.pdf", "https://old.example.org/old.pdf", "", "",
                                 kNow - 86400, kNow - 86300);

    // Results come back in the order of the lookups, with an empty list for a file that has no
    // matching record.
    std::vector lookups{lookup("report.pdf"), lookup("direct.zip"), lookup("old.pdf"), lookup("other.pdf")};
    const auto found = find(lookups);
    EXPECT_EQ(found[0],
              (Sources{"https://cdn.example.net/r/report.pdf", "https://shop.example.com/orders/7"}));
    EXPECT_EQ(found[1], (Sources{"http://127.0.0.1:8000/direct.zip"}));
    // This record ended 86300 seconds before the lookup's time, so a matching path alone is not
    // enough.
    EXPECT_EQ(found[2], Sources{});
    EXPECT_EQ(found[3], Sources{});
    EXPECT_TRUE(std::filesystem::is_empty(scratch)) << "no copy outlives the look";
}

TEST_F(Profiles, FirefoxRecordStillInItsLogIsFoundByTheEscapedPath) {
    const std::string profile = home / ".mozilla/firefox/ab12.default-esr";
    // The space and the umlaut are written as escapes in a file URL, so the lookup must encode its
    // path the same way to match.
    test::recordFirefoxDownload(profile, downloads + "/Rechnung März.pdf", "https://files.example.de/r.pdf",
                                "https://www.example.de/konto", kNow);
    test::recordFirefoxDownload(profile, downloads + "/plain.bin", "http://127.0.0.1:8000/plain.bin", "",
                                kNow);
    // SQLite keeps recent writes in the -wal file until a checkpoint. If that log were empty, the
    // test would pass without showing that it is read.
    ASSERT_GT(std::filesystem::file_size(profile + "/places.sqlite-wal"), 0u) << "the records are in the log";

    std::vector lookups{lookup("Rechnung März.pdf"), lookup("plain.bin"), lookup("plain.bin", kNow + 3600)};
    const auto found = find(lookups);
    EXPECT_EQ(found[0], (Sources{"https://files.example.de/r.pdf", "https://www.example.de/konto"}));
    EXPECT_EQ(found[1], (Sources{"http://127.0.0.1:8000/plain.bin"}));
    EXPECT_EQ(found[2], Sources{}) << "a record from well before the file";
}

// Browsers write their record at the end of a download or later: a database is asked again only
// once it has changed.
TEST_F(Profiles, AsksAgainOnlyADatabaseThatChanged) {
    const std::string profile = config + "/chromium/Default";
    test::recordChromiumDownload(profile, downloads + "/first.pdf", "http://a.example/1", "", "", kNow, kNow);
    std::vector lookups{lookup("late.pdf")};
    EXPECT_EQ(find(lookups)[0], Sources{});
    // Even a search that finds nothing notes the database it asked, which is what lets the next
    // one skip it.
    ASSERT_EQ(lookups[0].asked.size(), 1u);

    // Unchanged: not asked, so a record put back under the same signature is not seen.
    const std::string history = profile + "/History";
    test::recordChromiumDownload(profile, downloads + "/late.pdf", "http://b.example/late.pdf", "", "", kNow,
                                 kNow);
    std::vector again{lookup("late.pdf")};
    // This signature is taken after late.pdf was recorded, so the database looks unchanged and is
    // skipped although it holds the answer. The older lookups still carry the signature from
    // before that write, which makes the database count as changed in the last step.
    again[0].asked = {{history, sys::DatabaseCopy::signature(history)}};
    EXPECT_EQ(find(again)[0], Sources{});

    // Changed since: asked, and found.
    EXPECT_EQ(find(lookups)[0], (Sources{"http://b.example/late.pdf"}));
}

} // namespace
} // namespace lumaro
