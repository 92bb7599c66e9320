#include "Helpers/MoverFiles.h"
#include "LumaroCore/Moving/InflightJournal.h"
#include "Platform/System/FileStat.h"
#include "Support/ChildProcess.h"
#include "Support/OtherDevice.h"
#include "Support/TempDir.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace lumaro;
using test::Child;
using test::namesIn;
using test::readFile;

namespace {

Child startMove(const std::string& source, const std::string& folder, const std::string& journal,
                const std::string& stopAt = {}) {
    if (!stopAt.empty()) return test::startChild(LUMARO_MOVER_CHILD, {source, folder, journal, stopAt});
    return test::startChild(LUMARO_MOVER_CHILD, {source, folder, journal});
}

// The file holds exactly `contents`; read in large blocks, since the files are big.
bool holds(const std::string& path, const std::string& contents) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string buffer(1u << 20, '\0');
    size_t at = 0;
    bool same = true;
    for (ssize_t n; same && (n = ::read(fd, buffer.data(), buffer.size())) > 0; at += static_cast<size_t>(n))
        same = at + static_cast<size_t>(n) <= contents.size() &&
               contents.compare(at, static_cast<size_t>(n), buffer, 0, static_cast<size_t>(n)) == 0;
    ::close(fd);
    return same && at == contents.size();
}

// The next byte the child wrote, or 0 at the end of its output.
char nextReport(int fd) {
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        return n == 1 ? c : 0;
    }
}

// Starts a move that stops at `stopAt` once it has started and written the journal there, and kills
// it while it waits: what the move left at that step is what the test looks at.
void killMoveStoppedAt(const std::string& source, const std::string& folder, const std::string& journal,
                       const std::string& stopAt) {
    const Child child = startMove(source, folder, journal, stopAt);
    ASSERT_GT(child.pid, 0);
    ASSERT_EQ(nextReport(child.output), 's');
    ASSERT_EQ(nextReport(child.output), 'w');
    const int status = test::killChild(child.pid);
    ::close(child.output);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

} // namespace

// A process copying a large file to another device is killed at random moments. Each time, the next
// launch's sweep leaves no temporary behind, and the file is whole in exactly one place: the move
// is undone (the file at its source) or finished (at its destination, with its history entry).
TEST(MoverCrash, AKilledCopyLeavesNothingAfterTheSweepAndTheFileWhole) {
    if (const auto why = test::OtherDeviceDir::unavailable()) GTEST_SKIP() << *why;
    test::TempDir tmp;
    test::OtherDeviceDir other;
    const std::string journalFile = tmp / "data/inflight.json";
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    constexpr size_t kSize = 24u << 20;
    constexpr int kRounds = 30;

    // Both ways: to the memory-backed device (the copy is quick) and from it to the disk (the flush
    // takes long). One uninterrupted move each way measures how long a move takes.
    struct Way {
        std::string from, to;
        std::chrono::microseconds takes{0};
    };
    Way ways[2] = {{tmp / "src", other / "dest"}, {other / "src", tmp / "dest"}};
    for (Way& way : ways) {
        test::makeFolders(way.from);
        test::makeFolders(way.to);
        test::writeFile(way.from + "/big.bin", test::patternBytes(kSize, 0));
        const auto started = std::chrono::steady_clock::now();
        const Child child = startMove(way.from + "/big.bin", way.to, journalFile);
        ASSERT_GT(child.pid, 0) << "cannot start " << LUMARO_MOVER_CHILD;
        while (nextReport(child.output) != 0) {
        }
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        ::close(child.output);
        way.takes =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "an uninterrupted move failed: " << status;
        ASSERT_EQ(namesIn(way.to), std::vector<std::string>{"big.bin"});
        std::filesystem::remove(way.to + "/big.bin");
    }

    {
        // The measuring moves' history entries are no round's.
        InflightJournal measured(journalFile);
        measured.saved(measured.finishedRecords());
    }
    int killedMidway = 0, sweptFiles = 0, finishedMoves = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Way& way = ways[round % 2];
        const std::string contents = test::patternBytes(kSize, static_cast<std::uint64_t>(round) + 1);
        const std::string source = way.from + "/big.bin", target = way.to + "/big.bin";
        test::writeFile(source, contents);

        const Child child = startMove(source, way.to, journalFile);
        ASSERT_GT(child.pid, 0);
        ASSERT_EQ(nextReport(child.output), 's');
        std::uniform_int_distribution<std::int64_t> pause(0, way.takes.count() * 11 / 10);
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        const int status = test::killChild(child.pid);
        const bool finished = nextReport(child.output) == 'd';
        ::close(child.output);
        if (!finished) ++killedMidway;
        ASSERT_TRUE(finished || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) << status;

        InflightJournal journal(journalFile);
        sweptFiles += static_cast<int>(journal.sweep());
        const auto sourceNames = namesIn(way.from), targetNames = namesIn(way.to);
        const auto records = journal.finishedRecords();
        EXPECT_NE(sourceNames.empty(), targetNames.empty()) << "the file is in both places, or in none";
        if (!targetNames.empty()) {
            ++finishedMoves;
            ASSERT_EQ(records.size(), 1u) << "a finished move without its history entry";
            EXPECT_EQ(records[0].from, source);
            EXPECT_EQ(records[0].to, target);
            const auto placed = sys::statPath(target);
            ASSERT_TRUE(placed);
            EXPECT_EQ(records[0].fileID, placed->fileID);
            EXPECT_EQ(records[0].device, placed->device);
        } else {
            EXPECT_TRUE(records.empty()) << "an undone move left a history entry";
        }
        journal.saved(records);
        EXPECT_EQ(readFile(journalFile), "[]");
        EXPECT_TRUE(sourceNames.empty() || sourceNames == std::vector<std::string>{"big.bin"})
            << ::testing::PrintToString(sourceNames);
        EXPECT_TRUE(targetNames.empty() || targetNames == std::vector<std::string>{"big.bin"})
            << "left in the destination: " << ::testing::PrintToString(targetNames);
        ASSERT_FALSE(sourceNames.empty() && targetNames.empty()) << "the file is gone";
        if (!sourceNames.empty()) {
            EXPECT_TRUE(holds(source, contents)) << "the source is damaged";
        }
        if (!targetNames.empty()) {
            EXPECT_TRUE(holds(target, contents)) << "the moved file is damaged";
        }
        if (finished) {
            EXPECT_TRUE(sourceNames.empty() && !targetNames.empty());
        }
        std::filesystem::remove(source);
        std::filesystem::remove(target);
    }
    RecordProperty("killedMidway", killedMidway);
    RecordProperty("sweptFiles", sweptFiles);
    RecordProperty("finishedMoves", finishedMoves);
    EXPECT_GT(killedMidway, 0) << "no kill landed during a move";
}

// Killed after the copy has its name but before the source is gone, also while the source is set
// aside under its hidden name: the sweep finishes the move, so the file is whole at its destination
// only, with its history entry; a file that took the source's name meanwhile stays as it is.
TEST(MoverCrash, AKillAfterTheCommitIsFinishedByTheSweep) {
    if (const auto why = test::OtherDeviceDir::unavailable()) GTEST_SKIP() << *why;
    for (const char* stopAt : {"committed", "parked"}) {
        const bool parked = std::string_view(stopAt) == "parked";
        // Only a parked source leaves its name free for another file meanwhile.
        for (const bool sourceNameTaken : {false, parked}) {
            SCOPED_TRACE(std::string(stopAt) + (sourceNameTaken ? ", the source's name taken since" : ""));
            test::TempDir tmp;
            test::OtherDeviceDir other;
            const std::string journalFile = tmp / "data/inflight.json";
            const std::string contents = test::patternBytes(3u << 20, 5);
            const std::string source = tmp.write("src/big.bin", contents);
            test::makeFolders(other / "dest");

            ASSERT_NO_FATAL_FAILURE(killMoveStoppedAt(source, other / "dest", journalFile, stopAt));
            EXPECT_EQ(std::filesystem::exists(source), !parked);
            if (sourceNameTaken) test::writeFile(source, "a new download");

            InflightJournal journal(journalFile);
            (void)journal.sweep();
            EXPECT_TRUE(holds(other / "dest/big.bin", contents)) << "the copy is damaged";
            EXPECT_EQ(namesIn(other / "dest"), std::vector<std::string>{"big.bin"});
            if (!sourceNameTaken) {
                EXPECT_EQ(namesIn(tmp / "src"), std::vector<std::string>{});
            } else {
                EXPECT_EQ(readFile(source), "a new download");
                EXPECT_EQ(namesIn(tmp / "src"), std::vector<std::string>{"big.bin"});
            }
            const auto records = journal.finishedRecords();
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].to, other / "dest/big.bin");
            EXPECT_EQ(records[0].fileID, sys::statPath(other / "dest/big.bin")->fileID);
            // Listed until a saved state holds it, also across starts.
            EXPECT_EQ(InflightJournal(journalFile).finishedRecords(), records);
            journal.saved(records);
            EXPECT_EQ(readFile(journalFile), "[]");
        }
    }
}

// A rename in a batch writes its history entry with the journal's next write. Killed before that, the
// next start's sweep finds the file in its folder by the move's open entry and gives it its entry.
TEST(MoverCrash, AKillBeforeARenamesEntryIsWrittenIsFinishedByTheSweep) {
    test::TempDir tmp;
    const std::string journalFile = tmp / "data/inflight.json";
    const std::string source = tmp.write("src/Scan.pdf", "%PDF-1.7\n");
    test::makeFolders(tmp / "dest");

    ASSERT_NO_FATAL_FAILURE(killMoveStoppedAt(source, tmp / "dest", journalFile, "renamed"));
    ASSERT_EQ(namesIn(tmp / "dest"), std::vector<std::string>{"Scan.pdf"});
    // The window itself: the file holds the move as under way, not its finished entry.
    ASSERT_EQ(InflightJournal(journalFile).finishedRecords(), std::vector<MoveRecord>{});
    ASSERT_EQ(InflightJournal(journalFile).moves().size(), 1u);

    InflightJournal journal(journalFile);
    (void)journal.sweep();
    const auto records = journal.finishedRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].from, source);
    EXPECT_EQ(records[0].to, tmp / "dest/Scan.pdf");
    EXPECT_EQ(records[0].fileID, sys::statPath(tmp / "dest/Scan.pdf")->fileID);
    EXPECT_EQ(InflightJournal(journalFile).finishedRecords(), records);
}
