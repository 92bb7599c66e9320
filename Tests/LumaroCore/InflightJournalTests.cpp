#include "Helpers/MoverFiles.h"
#include "LumaroCore/Common/Json.h"
#include "LumaroCore/Common/Uuid.h"
#include "LumaroCore/Moving/InflightJournal.h"
#include "LumaroCore/Records/LumaroState.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/Sys.h"
#include "Support/TempDir.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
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

// A journal file that cannot be used whole is never written over: it is set aside beside it, the
// reason is told, and what could be read of it is still put right. A missing file is simply empty.
TEST(InflightJournal, ASpoiledFileIsSetAsideAndWhatCanBeReadOfItIsStillPutRight) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void(const std::string& file, const std::string& parkedEntry)> arrange;
        const char* reason; // nothing: the file is fine
        bool putsBack;      // the parked source its readable part names goes back
    };
    const auto text = [](std::string contents) {
        return [contents](const std::string& file, const std::string&) { test::writeFile(file, contents); };
    };
    const Case cases[] = {
        {"no file", [](const std::string&, const std::string&) {}, nullptr, false},
        {"empty", text(""), "it is empty", false},
        {"cut short after a parked source",
         [](const std::string& file, const std::string& parked) {
             test::writeFile(file, "[" + parked + ", {\"path\": \"/a\", \"placehol");
         },
         "it is cut short or not JSON", true},
        {"not JSON", text("not json"), "it is cut short or not JSON", false},
        {"an object", text("{\"path\": \"/a\", \"placeholder\": false}"), "it is not a list", false},
        {"wrong types beside a parked source",
         [](const std::string& file, const std::string& parked) {
             test::writeFile(file, "[{\"path\": 5, \"placeholder\": false}, " + parked +
                                       ", {\"path\": \"/a\", \"placeholder\": true, \"inode\": -1}]");
         },
         "2 of its entries could not be read", true},
        {"oversized",
         [](const std::string& file, const std::string&) {
             test::writeFile(file, "[]");
             ASSERT_EQ(::truncate(file.c_str(), off_t(InflightJournal::maxFileBytes) + 1), 0);
         },
         "it is larger than 16 MB", false},
        {"a folder", [](const std::string& file, const std::string&) { test::makeFolders(file); },
         "it is not a plain file", false},
        {"a FIFO",
         [](const std::string& file, const std::string&) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         "it is not a plain file", false},
        {"a link to /dev/zero",
         [](const std::string& file, const std::string&) {
             ASSERT_EQ(::symlink("/dev/zero", file.c_str()), 0);
         },
         "it is not a plain file", false},
        {"unreadable", text("[]"), "it cannot be read (Permission denied)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const std::string file = tmp / "data/inflight.json";
        test::makeFolders(tmp / "data");
        // A source an interrupted move had set aside, as an earlier version wrote it down.
        const std::string hidden = ".lumaro-" + Uuid::random().string() + ".parked";
        const std::string parked = tmp.write("Downloads/" + hidden, "the source");
        const auto identity = sys::statPath(parked)->identity();
        const std::string parkedEntry = Json{
            {"path", parked},
            {"placeholder", false},
            {"device", identity.device},
            {"inode", identity.fileID},
            {"parkedFrom",
             tmp / "Downloads/Report.pdf"}}.dump();
        c.arrange(file, parkedEntry);
        const auto before = fs::symlink_status(file).type();
        const std::string bytes = fs::is_regular_file(fs::symlink_status(file)) ? readFile(file) : "";

        std::optional<sys::ScopedCalls> calls;
        if (std::string_view(c.what) == "unreadable") {
            calls.emplace();
            (*calls)->open = [file, real = sys::systemCalls().open](const char* path, int flags,
                                                                    mode_t mode) {
                if (file == path) return errno = EACCES, -1;
                return real(path, flags, mode);
            };
        }
        InflightJournal journal(file);
        calls.reset();
        if (!c.reason) {
            EXPECT_FALSE(journal.spoiled());
            continue;
        }
        ASSERT_TRUE(journal.spoiled());
        EXPECT_EQ(journal.spoiled()->reason, c.reason);
        ASSERT_TRUE(journal.spoiled()->keptAs);
        const std::string kept = *journal.spoiled()->keptAs;
        EXPECT_EQ(fs::path(kept).parent_path(), tmp / "data");
        EXPECT_TRUE(fs::path(kept).filename().string().starts_with("inflight-unreadable-")) << kept;
        EXPECT_EQ(fs::symlink_status(kept).type(), before) << "set aside as it was";
        if (before == fs::file_type::regular) {
            EXPECT_EQ(readFile(kept), bytes);
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(file)));

        (void)journal.sweep();
        EXPECT_EQ(fs::exists(tmp / "Downloads/Report.pdf"), c.putsBack);
        EXPECT_EQ(fs::exists(parked), !c.putsBack);
        EXPECT_TRUE(journal.begin(tmp / "x", false));
        EXPECT_EQ(Json::parse(readFile(file)),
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
        // As earlier versions wrote a parked source down.
        tmp.write("data/inflight.json", Json::array({Json{{"path", parked},
                                                          {"placeholder", false},
                                                          {"device", identity.device},
                                                          {"inode", identity.fileID},
                                                          {"parkedFrom", tmp / "Report.pdf"}}})
                                            .dump());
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
    EXPECT_FALSE(journal.open({.id = Uuid::random(), .source = "/m/a.txt", .folder = "/n"}));
    EXPECT_TRUE(journal.moves().empty());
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

// A source set aside under a hidden name that no entry names (its journal was lost) goes back in the
// watched folders, under a name of its own since its own is not known, never over anything.
TEST(InflightJournal, AParkedFileNoEntryNamesIsPutBackInTheWatchedFolders) {
    TempDir tmp;
    const std::string uuid = Uuid::random().string();
    const std::string hidden = ".lumaro-" + uuid + ".parked";
    tmp.write("Downloads/" + hidden, "lost source");
    tmp.write("Downloads/Recovered file " + uuid.substr(0, 8), "a file of that name");
    tmp.write("Downloads/.lumaro-not-a-uuid.parked", "not ours");
    tmp.write("Elsewhere/" + hidden, "not watched");
    InflightJournal journal(tmp / "data/inflight.json");
    EXPECT_EQ(journal.sweep({tmp / "Downloads"}), 0);
    EXPECT_EQ(test::namesIn(tmp / "Downloads"),
              (std::vector<std::string>{".lumaro-not-a-uuid.parked", "Recovered file " + uuid.substr(0, 8),
                                        "Recovered file " + uuid.substr(0, 8) + " 2"}));
    EXPECT_EQ(readFile(tmp / "Downloads/Recovered file " + uuid.substr(0, 8) + " 2"), "lost source");
    EXPECT_EQ(readFile(tmp / ("Elsewhere/" + hidden)), "not watched");
}

// Paths are the file system's bytes: one that is not UTF-8 comes back exactly from the journal and
// from the saved history, while UTF-8 paths are written as readable text alone.
TEST(InflightJournal, PathsThatAreNotUtf8ComeBackExactly) {
    TempDir tmp;
    const std::string odd = tmp / "caf\xe9/caf\xe9.txt";
    const std::string plain = tmp / "café/notes.txt";
    {
        InflightJournal journal(tmp / "inflight.json");
        ASSERT_TRUE(journal.begin(odd, false));
        ASSERT_TRUE(journal.begin(plain, true));
        MoveRecord record;
        record.id = Uuid::random();
        record.name = "caf\xe9.txt";
        record.from = odd;
        record.to = tmp / "Filed/caf\xe9.txt";
        journal.finished(record);
    }
    const std::string text = readFile(tmp / "inflight.json");
    EXPECT_EQ(Json::parse(text).size(), 3u) << "readable JSON: " << text;
    EXPECT_NE(text.find(plain), std::string::npos) << "UTF-8 stays readable";
    InflightJournal again(tmp / "inflight.json");
    EXPECT_FALSE(again.spoiled());
    std::set<std::string> paths;
    for (const auto& entry : again.pending())
        paths.insert(entry.path);
    EXPECT_EQ(paths, (std::set<std::string>{odd, plain}));
    ASSERT_EQ(again.finishedRecords().size(), 1u);
    EXPECT_EQ(again.finishedRecords()[0].from, odd);
    EXPECT_EQ(again.finishedRecords()[0].name, "caf\xe9.txt");

    // The history in the state file, and an older file that has only the readable form.
    LumaroState state = LumaroState::fresh(tmp.path());
    state.history = again.finishedRecords();
    const auto decoded = LumaroState::decoded(state.encoded());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->history, state.history);
    Json old = Json::parse(state.encoded());
    for (Json& record : old["history"]) {
        record.erase("fromBytes");
        record.erase("toBytes");
        record.erase("nameBytes");
    }
    const auto older = LumaroState::decoded(old.dump());
    ASSERT_TRUE(older);
    EXPECT_EQ(older->history[0].name, "caf\xef\xbf\xbd.txt");
}

// What cannot be acted on at one start (the file system refuses, the drive is not mounted) stays
// listed and is done at a later start.
TEST(InflightJournal, EntriesThatCannotBeActedOnNowStayForTheNextStart) {
    TempDir tmp;
    const std::string journalPath = tmp / "data/inflight.json";
    const std::string leftover = tmp.write("Videos/" + temporaryName(), "half a copy");
    const std::string unmounted = tmp / "Drive/Videos/" + temporaryName();
    test::makeFolders(tmp / "Drive");
    {
        InflightJournal interrupted(journalPath);
        ASSERT_TRUE(interrupted.begin(leftover, false));
        identify(interrupted, leftover);
        // On a drive that is not mounted now: its folder is missing below a folder of another drive.
        ASSERT_TRUE(interrupted.begin(unmounted, false));
        ASSERT_TRUE(interrupted.identify(unmounted, {.fileID = 77, .device = 0xDEAD}));
    }
    {
        sys::ScopedCalls calls;
        calls->unlinkat = [](int, const char*, int) { return errno = EPERM, -1; }; // an immutable folder
        InflightJournal start(journalPath);
        EXPECT_EQ(start.sweep(), 0);
        EXPECT_EQ(start.pending().size(), 2u);
    }
    EXPECT_TRUE(std::filesystem::exists(leftover));
    InflightJournal next(journalPath);
    EXPECT_EQ(next.sweep(), 1);
    EXPECT_FALSE(std::filesystem::exists(leftover));
    ASSERT_EQ(next.pending().size(), 1u);
    EXPECT_EQ(next.pending()[0].path, unmounted);
    EXPECT_EQ(InflightJournal(journalPath).pending().size(), 1u);
}

// A destination folder renamed while a copy was written into it: the next start finds the temporary
// in it by the folder's identity.
TEST(InflightJournal, SweepFindsATemporaryInItsRenamedFolder) {
    TempDir tmp;
    const std::string folder = tmp.mkdirs("Videos");
    const std::string name = temporaryName();
    const std::string leftover = tmp.write("Videos/" + name, "half a copy");
    {
        InflightJournal interrupted(tmp / "data/inflight.json");
        ASSERT_TRUE(interrupted.begin(leftover, false, sys::statPath(folder)->identity()));
        identify(interrupted, leftover);
    }
    std::filesystem::rename(folder, tmp / "Videos old");
    tmp.mkdirs("Videos"); // a new folder under the old name
    InflightJournal journal(tmp / "data/inflight.json");
    EXPECT_EQ(journal.sweep(), 1);
    EXPECT_FALSE(std::filesystem::exists(tmp / ("Videos old/" + name)));
    EXPECT_TRUE(journal.pending().empty());
}

// A finished move held back for the next write reaches the file with it, or with a flush; a finished
// move edited afterwards is written as it is now, never as it was first written.
TEST(InflightJournal, FinishedMovesHeldBackReachTheFileWithTheNextWriteAsTheyAreNow) {
    TempDir tmp;
    const std::string journalPath = tmp / "inflight.json";
    sys::ScopedCalls calls;
    RenameCounter writes(calls);
    InflightJournal journal(journalPath);
    MoveRecord first;
    first.id = Uuid::random();
    first.from = "/d/Downloads/a.pdf";
    first.to = "/d/Documents/a.pdf";
    journal.finishedLater(first);
    EXPECT_EQ(writes.count, 0);
    EXPECT_FALSE(std::filesystem::exists(journalPath));

    // The next move's entry carries it.
    const InflightJournal::Move next{.id = Uuid::random(),
                                     .source = "/d/Downloads/b.pdf",
                                     .sourceIdentity = {.fileID = 7, .device = 1},
                                     .folder = "/d/Documents",
                                     .folderIdentity = {.fileID = 8, .device = 1}};
    EXPECT_TRUE(journal.open(next));
    EXPECT_EQ(writes.count, 1);
    ASSERT_EQ(InflightJournal(journalPath).finishedRecords().size(), 1u);
    EXPECT_EQ(InflightJournal(journalPath).finishedRecords()[0].id, first.id);
    journal.flush();
    EXPECT_EQ(writes.count, 1) << "nothing left to write";

    EXPECT_TRUE(journal.change(first.id, [](InflightJournal::Move& m) { m.record->to = "/d/Scans/a.pdf"; }));
    EXPECT_EQ(InflightJournal(journalPath).finishedRecords().at(0).to, "/d/Scans/a.pdf");

    MoveRecord second = first;
    second.id = Uuid::random();
    journal.finishedLater(second);
    EXPECT_EQ(InflightJournal(journalPath).finishedRecords().size(), 1u);
    journal.flush();
    EXPECT_EQ(InflightJournal(journalPath).finishedRecords().size(), 2u);
    journal.close(next.id);
    journal.saved(journal.finishedRecords());
    EXPECT_EQ(readFile(journalPath), "[]");
}
