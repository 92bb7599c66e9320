#include "Helpers/MoverFiles.h"
#include "LumaroCore/Common/Json.h"
#include "LumaroCore/Common/Uuid.h"
#include "LumaroCore/Moving/InflightJournal.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/Sys.h"
#include "Support/TempDir.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unordered_set>

using namespace lumaro;
using test::readFile;
using test::TempDir;
using Entry = InflightJournal::Entry;

namespace {

std::string temporaryName() {
    return ".lumaro-" + Uuid::random().string() + ".partial";
}

// The identity the mover records for a file it has just created.
void identify(InflightJournal& journal, const std::string& path) {
    const auto stat = sys::statPath(path, false);
    ASSERT_TRUE(stat) << path;
    ASSERT_TRUE(journal.identify(path, stat->identity()));
}

std::unordered_set<Entry> asSet(const std::vector<Entry>& entries) {
    return {entries.begin(), entries.end()};
}

// Counts the journal's file writes.
struct RenameCounter {
    explicit RenameCounter(sys::ScopedCalls& calls) {
        calls->rename = [this, real = sys::systemCalls().rename](const char* from, const char* to) {
            ++count;
            return real(from, to);
        };
    }
    std::atomic<int> count = 0;
};

} // namespace

TEST(InflightJournal, DamagedOrMissingFileGivesAnEmptyJournalThatTheFirstChangeRepairs) {
    const char* const files[] = {"",
                                 "{\"path\": \"/a\", \"placeholder\": false}",
                                 "not json",
                                 "[{\"path\": 5, \"placeholder\": false}]",
                                 "[{\"path\": \"/a\"}]",
                                 "[{\"path\": \"/a\", \"placeholder\": true, \"inode\": -1}]",
                                 nullptr};
    for (const char* contents : files) {
        SCOPED_TRACE(contents ? contents : "no file");
        TempDir tmp;
        const std::string journalPath = tmp / "inflight.json";
        if (contents) tmp.write("inflight.json", contents);
        InflightJournal journal(journalPath);
        EXPECT_TRUE(journal.pending().empty());
        EXPECT_EQ(std::filesystem::exists(journalPath), contents != nullptr) << "reading wrote the file";
        if (contents) {
            EXPECT_EQ(readFile(journalPath), contents);
        }

        EXPECT_TRUE(journal.begin(tmp / "x", false));
        EXPECT_EQ(Json::parse(readFile(journalPath)),
                  Json::parse(R"([{"path": ")" + tmp / "x" + R"(", "placeholder": false}])"));
    }
}

TEST(InflightJournal, EveryChangeIsInTheFileBeforeItReturns) {
    TempDir tmp;
    const std::string journalPath = tmp / "data/inflight.json";
    sys::ScopedCalls calls;
    RenameCounter writes(calls);
    InflightJournal journal(journalPath);
    EXPECT_EQ(journal.path(), journalPath);

    EXPECT_TRUE(journal.begin("/m/.lumaro-1.partial", false));
    EXPECT_TRUE(journal.begin("/m/Report.pdf", true));
    EXPECT_TRUE(journal.identify("/m/Report.pdf", {.fileID = 1ULL << 62, .device = 0x1234'0000'0001ULL}));
    EXPECT_EQ(writes.count, 3);
    const std::unordered_set<Entry> expected = {
        {.path = "/m/.lumaro-1.partial",
         .placeholder = false,
         .identity = std::nullopt,
         .parkedFrom = std::nullopt},
        {.path = "/m/Report.pdf",
         .placeholder = true,
         .identity = sys::FileIdentity{.fileID = 1ULL << 62, .device = 0x1234'0000'0001ULL},
         .parkedFrom = std::nullopt}};
    EXPECT_EQ(asSet(journal.pending()), expected);
    EXPECT_EQ(asSet(InflightJournal(journalPath).pending()), expected) << "the file lags the table";
    const Json written = Json::parse(readFile(journalPath));
    for (const Json& element : written)
        EXPECT_EQ(element.contains("inode"), element["placeholder"].get<bool>());

    // Identifying a path without an entry writes the file but adds nothing; ending one writes nothing.
    EXPECT_TRUE(journal.identify("/m/other", {.fileID = 2, .device = 1}));
    EXPECT_EQ(writes.count, 4);
    journal.end("/m/other");
    EXPECT_EQ(writes.count, 4);
    EXPECT_EQ(asSet(InflightJournal(journalPath).pending()), expected);

    // A path begun again starts over, without identity.
    EXPECT_TRUE(journal.begin("/m/Report.pdf", false));
    EXPECT_FALSE(InflightJournal(journalPath).pending().empty());
    for (const auto& entry : InflightJournal(journalPath).pending())
        EXPECT_FALSE(entry.identity);

    journal.end("/m/.lumaro-1.partial");
    journal.end("/m/Report.pdf");
    EXPECT_EQ(readFile(journalPath), "[]");
    struct stat st {};
    ASSERT_EQ(::stat(journalPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((tmp / "data").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(InflightJournal, ListedTwiceTheLaterElementWins) {
    TempDir tmp;
    tmp.write("inflight.json", R"([{"path": "/a", "placeholder": false},
                                   {"path": "/a", "placeholder": true, "device": 3, "inode": null}])");
    const InflightJournal journal(tmp / "inflight.json");
    // Half an identity is none: such a placeholder is never swept.
    const Entry later{
        .path = "/a", .placeholder = true, .identity = std::nullopt, .parkedFrom = std::nullopt};
    EXPECT_EQ(journal.pending(), std::vector<Entry>{later});
}

// What the next launch finds at each listed path, and whether the sweep may remove it: only the very
// file an interrupted move created, still looking as that move left it.
TEST(InflightJournal, SweepRemovesOnlyLeftoversThatAreStillOurs) {
    namespace fs = std::filesystem;
    using Arrange = std::function<void(InflightJournal&, const std::string&)>;
    struct Case {
        const char* what;
        std::string name;
        bool placeholder;
        Arrange arrange; // what the move left at the path, after `begin`
        bool removed;
    };
    const auto file = [](std::string contents, bool identified) -> Arrange {
        return [=](InflightJournal& journal, const std::string& path) {
            test::writeFile(path, contents);
            if (identified) identify(journal, path);
        };
    };
    // Ours was made and identified, then went; another file took the name. Both exist for a moment,
    // so the newcomer cannot be handed the same inode.
    const auto replacedBy = [](std::string ours, std::string theirs) -> Arrange {
        return [=](InflightJournal& journal, const std::string& path) {
            test::writeFile(path, ours);
            identify(journal, path);
            fs::rename(path, path + ".gone");
            test::writeFile(path, theirs);
            fs::remove(path + ".gone");
        };
    };
    TempDir tmp;
    const std::string target = tmp.write("elsewhere/kept.txt", "kept");
    const Case cases[] = {
        {"temporary copy", temporaryName(), false, file("half a copy", true), true},
        {"empty placeholder", "Report.pdf", true, file("", true), true},
        {"temporary never identified", temporaryName(), false, file("half", false), false},
        {"placeholder never identified", "Notes.txt", true, file("", false), false},
        {"temporary entry whose file is named otherwise", "Holiday.jpg", false, file("photo", true), false},
        {"placeholder now holding data", "Invoice.pdf", true, file("the moved file", true), false},
        {"another file under the temporary's name", temporaryName(), false, replacedBy("ours", "theirs"),
         false},
        {"another empty file under the placeholder's name", "Letter.odt", true, replacedBy("", ""), false},
        {"the moved file in the placeholder's place", "Minutes.odt", true, replacedBy("", "minutes"), false},
        {"folder under a temporary's name", temporaryName(), false,
         [](InflightJournal& journal, const std::string& path) {
             test::makeFolders(path);
             identify(journal, path);
         },
         false},
        {"symbolic link under a temporary's name", temporaryName(), false,
         [&](InflightJournal& journal, const std::string& path) {
             fs::create_symlink(target, path);
             identify(journal, path);
         },
         false},
        {"nothing there any more", temporaryName(), false, [](InflightJournal&, const std::string&) {},
         false},
    };

    const std::string journalPath = tmp / "inflight.json";
    const std::string folder = tmp.mkdirs("Destination");
    {
        InflightJournal interrupted(journalPath);
        for (const Case& c : cases) {
            EXPECT_TRUE(interrupted.begin(folder + "/" + c.name, c.placeholder));
            c.arrange(interrupted, folder + "/" + c.name);
        }
    }
    std::map<std::string, std::string> contentsBefore;
    for (const Case& c : cases) {
        const std::string path = folder + "/" + c.name;
        if (fs::is_regular_file(fs::symlink_status(path))) contentsBefore[path] = readFile(path);
    }

    InflightJournal nextLaunch(journalPath);
    ASSERT_EQ(nextLaunch.pending().size(), std::size(cases));
    EXPECT_EQ(nextLaunch.sweep(), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder + "/" + c.name;
        if (c.removed) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
        } else if (contentsBefore.count(path)) {
            EXPECT_EQ(readFile(path), contentsBefore[path]);
        }
    }
    EXPECT_TRUE(fs::is_directory(folder + "/" + cases[9].name));
    EXPECT_TRUE(fs::is_symlink(folder + "/" + cases[10].name));
    EXPECT_EQ(readFile(target), "kept");
    EXPECT_TRUE(nextLaunch.pending().empty());
    EXPECT_EQ(readFile(journalPath), "[]");
}

// A source set aside under a hidden name goes back under its own name, or beside a file that took it
// meanwhile, never over it; a file at the hidden name that is not the one set aside stays as it is.
TEST(InflightJournal, SweepPutsAParkedSourceBackNeverOverAnything) {
    struct Case {
        const char* name;
        bool nameTaken;
        bool sameFile;
        std::vector<std::string> namesAfter; // in the folder, besides the hidden name when it stays
        bool hiddenStays;
    };
    const Case cases[] = {
        {"its name is free", false, true, {"Report.pdf"}, false},
        {"its name is taken", true, true, {"Report 2.pdf", "Report.pdf"}, false},
        {"another file has the hidden name", false, false, {}, true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        TempDir tmp;
        const std::string hidden = ".lumaro-" + Uuid::random().string() + ".parked";
        const std::string parked = tmp.write(hidden, "the source");
        auto identity = sys::statPath(parked)->identity();
        if (!each.sameFile) identity.fileID ^= 1;
        if (each.nameTaken) tmp.write("Report.pdf", "a new download");
        {
            InflightJournal interrupted(tmp / "data/inflight.json");
            ASSERT_TRUE(interrupted.park(parked, tmp / "Report.pdf", identity));
        }
        InflightJournal journal(tmp / "data/inflight.json");
        ASSERT_EQ(journal.pending().size(), 1u);
        EXPECT_EQ(journal.pending()[0].parkedFrom, tmp / "Report.pdf");
        EXPECT_EQ(journal.sweep(), 0) << "nothing is removed";
        std::vector<std::string> names = each.namesAfter;
        names.emplace_back("data");
        if (each.hiddenStays) names.insert(names.begin(), hidden);
        EXPECT_EQ(test::namesIn(tmp.path()), names);
        if (each.nameTaken) {
            EXPECT_EQ(readFile(tmp / "Report.pdf"), "a new download");
            EXPECT_EQ(readFile(tmp / "Report 2.pdf"), "the source");
        } else if (!each.hiddenStays) {
            EXPECT_EQ(readFile(tmp / "Report.pdf"), "the source");
        }
        EXPECT_EQ(readFile(tmp / "data/inflight.json"), "[]");
    }
}

// An entry that cannot reach the disk is refused, so that the move it announces does not go on; the
// table keeps what the file holds.
TEST(InflightJournal, AChangeThatCannotBeWrittenIsRefusedAndNotKept) {
    TempDir tmp;
    InflightJournal journal(tmp / "data/inflight.json");
    ASSERT_TRUE(journal.begin("/m/Report.pdf", true));
    ASSERT_TRUE(journal.identify("/m/Report.pdf", {.fileID = 7, .device = 1}));
    const auto before = journal.pending();
    sys::ScopedCalls calls;
    calls->write = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    errno = 0;
    EXPECT_FALSE(journal.begin("/m/.lumaro-1.partial", false));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_FALSE(journal.begin("/m/Report.pdf", false)) << "not even in place of an entry";
    EXPECT_FALSE(journal.park("/m/.lumaro-2.parked", "/m/a.txt", {.fileID = 8, .device = 1}));
    EXPECT_FALSE(journal.identify("/m/Report.pdf", {.fileID = 9, .device = 1}));
    calls->write = sys::systemCalls().write;
    EXPECT_EQ(InflightJournal(tmp / "data/inflight.json").pending(), before);
}

TEST(InflightJournal, SweepOfAnEmptyJournalWritesNothing) {
    TempDir tmp;
    InflightJournal journal(tmp / "inflight.json");
    EXPECT_EQ(journal.sweep(), 0);
    EXPECT_FALSE(std::filesystem::exists(tmp / "inflight.json"));
}

TEST(InflightJournal, WithoutAFileItKeepsTheSameTableAndWritesNothing) {
    TempDir tmp;
    sys::ScopedCalls calls;
    RenameCounter writes(calls);
    InflightJournal journal(std::nullopt);
    EXPECT_FALSE(journal.path());
    const std::string leftover = tmp.write(temporaryName(), "partial");
    EXPECT_TRUE(journal.begin(leftover, false));
    identify(journal, leftover);
    EXPECT_TRUE(journal.begin(tmp / "Kept.pdf", true));
    EXPECT_EQ(journal.pending().size(), 2u);
    EXPECT_EQ(journal.sweep(), 1);
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_TRUE(journal.pending().empty());
    EXPECT_EQ(writes.count, 0);
}

// Moves on several threads open and close entries at once; the file always ends as the table ends.
TEST(InflightJournal, ChangesFromManyThreadsKeepTableAndFileTogether) {
    TempDir tmp;
    const std::string journalPath = tmp / "inflight.json";
    InflightJournal journal(journalPath);
    std::vector<std::thread> movers;
    for (int t = 0; t < 6; ++t) {
        movers.emplace_back([&journal, t] {
            for (int i = 0; i < 15; ++i) {
                const std::string path = "/d/" + std::to_string(t) + "-" + std::to_string(i);
                EXPECT_TRUE(journal.begin(path, i % 2 == 0));
                EXPECT_TRUE(journal.identify(path, {.fileID = static_cast<std::uint64_t>(i),
                                                    .device = static_cast<std::uint64_t>(t)}));
                (void)journal.pending();
                if (i % 3 != 0) journal.end(path);
            }
        });
    }
    for (auto& mover : movers)
        mover.join();
    const auto open = asSet(journal.pending());
    EXPECT_EQ(open.size(), 6u * 5u);
    EXPECT_EQ(asSet(InflightJournal(journalPath).pending()), open);
    for (const Entry& entry : open)
        EXPECT_TRUE(entry.identity);
}

// The journal lists a few moves at most: a file that could be no journal of ours is not read, and the
// hidden temporaries of killed journal writes are removed, only they.
TEST(InflightJournal, ReadsOnlyAPlausibleFileAndClearsItsKilledWrites) {
    TempDir tmp;
    const std::string file = tmp / "inflight.json";
    std::size_t total = 0;
    sys::ScopedCalls calls;
    calls->read = [&total, real = sys::systemCalls().read](int fd, void* buf, size_t n) -> ssize_t {
        if (total > 2 * InflightJournal::maxFileBytes) return errno = EIO, -1;
        const ssize_t got = real(fd, buf, n);
        if (got > 0) total += static_cast<std::size_t>(got);
        return got;
    };
    const std::function<void()> unreadable[] = {
        [&] { ASSERT_EQ(::symlink("/dev/zero", file.c_str()), 0); },
        [&] {
            test::writeFile(file, "[]");
            ASSERT_EQ(::truncate(file.c_str(), off_t(InflightJournal::maxFileBytes) + 1), 0);
        },
    };
    for (const auto& arrange : unreadable) {
        std::filesystem::remove(file);
        arrange();
        total = 0;
        EXPECT_TRUE(InflightJournal(file).pending().empty());
        EXPECT_EQ(total, 0u);
    }

    std::filesystem::remove(file);
    const std::string debris = ".inflight.json." + Uuid::random().string() + ".tmp";
    const std::string others = ".state.json." + Uuid::random().string() + ".tmp";
    test::writeFile(tmp / debris, "[{\"path\": \"/a\", \"placeholder\"");
    test::writeFile(tmp / others, "{}");
    InflightJournal journal(file);
    EXPECT_FALSE(std::filesystem::exists(tmp / debris));
    EXPECT_TRUE(std::filesystem::exists(tmp / others));
}
