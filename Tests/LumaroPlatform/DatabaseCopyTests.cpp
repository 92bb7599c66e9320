/*
 * Checks how a file URL becomes a path, and how a database in use is read through a private copy.
 * The second test plays both sides in one process: one connection holds the database locked with a
 * transaction open, while the copy is taken into a scratch directory and queried there. Order
 * matters, since the signature taken before the copy is compared after it, and the scratch
 * directory is inspected once the copy is destroyed.
 */
#include "Platform/System/DatabaseCopy.h"
#include "Support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace lumaro::sys {
namespace {

TEST(DatabaseCopy, FileURLPathUndoesEscapesAndRefusesOtherURLs) {
    const struct {
        const char* url;
        // Empty when the URL must be refused: another scheme, a host other than localhost, an
        // escape cut short or not hexadecimal, or %00, which would end a C path early.
        std::optional<std::string> path;
    } cases[] = {
        {"file:///home/a/report.pdf", "/home/a/report.pdf"},
        {"file:///home/a/b%20c%C3%A9.pdf", "/home/a/b c\xC3\xA9.pdf"},
        {"file://localhost/home/a/x.zip", "/home/a/x.zip"},
        {"file:///home/a/100%25.txt", "/home/a/100%.txt"},
        {"file:///a/b.pdf?x#y", "/a/b.pdf"},
        {"file://server/share/x", std::nullopt},
        {"http://example.com/a.pdf", std::nullopt},
        {"file:///a/%2", std::nullopt},
        {"file:///a/%zz", std::nullopt},
        {"file:///a/%00b", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileURLPath(c.url), c.path) << c.url;
}

// A browser keeps its history open under an exclusive lock, in the middle of a transaction: the copy
// still reads what it last committed, takes no lock that stops the browser, and leaves nothing behind.
TEST(DatabaseCopy, ReadsADatabaseAnotherProgramHoldsLockedWithoutBlockingIt) {
    const test::TempDir dir;
    const std::string path = dir / "History";
    const std::string scratch = dir.mkdirs("scratch");
    sqlite3* browser = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &browser), SQLITE_OK);
    // The statements before BEGIN commit one by one, so the row with 7 is committed while the row
    // with 8 stays pending.
    ASSERT_EQ(
        sqlite3_exec(browser,
                     "PRAGMA locking_mode=EXCLUSIVE; CREATE TABLE t (a TEXT, b INTEGER);"
                     "INSERT INTO t VALUES ('kept', 7); BEGIN EXCLUSIVE; INSERT INTO t VALUES ('open', 8);",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    const std::string before = DatabaseCopy::signature(path);

    {
        const auto copy = DatabaseCopy::take(path, scratch);
        ASSERT_TRUE(copy);
        // Both rows satisfy a <> 'other', so a single result shows that the pending row is absent
        // from the copy, not filtered out. The three columns cover text, integer and NULL values.
        const auto rows = copy->query("SELECT a, b, NULL FROM t WHERE a <> ?1", {"other"});
        ASSERT_TRUE(rows);
        ASSERT_EQ(rows->size(), 1u) << "only what was committed";
        EXPECT_EQ(std::get<std::string>((*rows)[0][0]), "kept");
        EXPECT_EQ(std::get<std::int64_t>((*rows)[0][1]), 7);
        EXPECT_TRUE(std::holds_alternative<std::monostate>((*rows)[0][2]));
        EXPECT_FALSE(copy->query("SELECT missing FROM t", {})) << "a column this version lacks";
        EXPECT_EQ(DatabaseCopy::signature(path), before) << "the browser's files are untouched";
    }
    EXPECT_EQ(sqlite3_exec(browser, "COMMIT; INSERT INTO t VALUES ('later', 9);", nullptr, nullptr, nullptr),
              SQLITE_OK)
        << "the browser goes on writing";
    sqlite3_close(browser);
    EXPECT_TRUE(std::filesystem::is_empty(scratch)) << "the copy is gone";
    EXPECT_FALSE(DatabaseCopy::take(dir / "missing", scratch));
    EXPECT_EQ(DatabaseCopy::signature(dir / "missing"), "");
}

} // namespace
} // namespace lumaro::sys
