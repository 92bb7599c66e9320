#include "LumaroUI/Model/Settler.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/Sys.h"
#include "Support/ModelKit/VirtualTime.h"
#include "Support/TempDir.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace lumaro {
namespace {

using namespace std::chrono_literals;

class SettlerTest : public testing::Test {
protected:
    Settler settler{time,
                    time,
                    {.reservedForDownload = [this](const std::string&) { return reserved; },
                     .ready = [this](const std::string& path) { ready.push_back(path); }}};

    std::string start(const std::string& name, std::string_view contents = "data") {
        const std::string path = dir.write(name, contents);
        settler.start(path, Settler::File(time.now()));
        return path;
    }
    void append(const std::string& path) { std::ofstream(path, std::ios::app) << "more"; }

    test::VirtualTime time;
    test::TempDir dir;
    bool reserved = false;
    std::vector<std::string> ready;
};

// Each file is read every 900 ms from its own start and is done after three equal readings; all of
// them on one timer.
TEST_F(SettlerTest, EachFileKeepsItsOwnPaceOnOneTimer) {
    const std::string a = start("a.pdf");
    time.advance(300ms);
    const std::string b = start("b.pdf");
    const std::string c = start("c.pdf");
    EXPECT_EQ(time.pendingTasks(), 1u);

    time.advance(2399ms); // 1 ms before a's third reading
    EXPECT_TRUE(ready.empty());
    time.advance(1ms);
    EXPECT_EQ(ready, std::vector<std::string>{a});
    EXPECT_TRUE(settler.find(a)->ready) << "listed until it is taken";
    EXPECT_TRUE(settler.find(a)->settled);
    time.advance(300ms);
    EXPECT_EQ(ready, (std::vector<std::string>{a, b, c})) << "in the order they started";
    EXPECT_EQ(time.pendingTasks(), 0u) << "no timer once every file is read for the last time";
}

TEST_F(SettlerTest, AChangeStartsTheCountAgainAndAVanishedFileIsDropped) {
    const std::string growing = start("growing.pdf");
    const std::string gone = start("gone.pdf");
    time.advance(1800ms);
    append(growing);
    std::filesystem::remove(gone);
    time.advance(900ms);
    EXPECT_TRUE(ready.empty());
    EXPECT_FALSE(settler.contains(gone));
    time.advance(1800ms); // two equal readings after the change
    EXPECT_EQ(ready, std::vector<std::string>{growing});
    ASSERT_TRUE(settler.find(growing)->facts);
    EXPECT_EQ(settler.find(growing)->facts->size, std::filesystem::file_size(growing))
        << "the facts of the steady file, not of the reading that found it changed";
}

// The last reading and the facts are one look at the file: three looks by name in all, and the
// facts handed on are those of the file the readings found steady.
TEST_F(SettlerTest, TheLastReadingBringsTheFacts) {
    int looks = 0;
    sys::ScopedCalls calls;
    calls->statx = [&](int dirfd, const char* path, int flags, unsigned mask, struct statx* out) {
        if (!(flags & AT_EMPTY_PATH)) ++looks;
        return sys::systemCalls().statx(dirfd, path, flags, mask, out);
    };
    const std::string a = start("a.pdf", "twelve bytes");
    time.advance(2700ms);
    ASSERT_EQ(ready, std::vector<std::string>{a});
    EXPECT_EQ(looks, 3);
    const auto& facts = settler.find(a)->facts;
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->path, a);
    EXPECT_EQ(facts->size, 12);
    EXPECT_EQ(facts->fileID, sys::statPath(a)->fileID);

    // Nothing regular to read at the end: done, without facts.
    const std::string folder = dir / "folder";
    std::filesystem::create_directory(folder);
    settler.start(folder, Settler::File(time.now()));
    time.advance(2700ms);
    ASSERT_EQ(ready.back(), folder);
    EXPECT_FALSE(settler.find(folder)->facts);
}

// However many files fall due together, one turn of the main loop reads a few dozen of them and the
// turns right after it the rest, each at the moment it was due.
TEST(SettlerTurns, FilesDueTogetherAreReadAFewDozenPerTurnAndOnTime) {
    class Turns final : public Scheduler {
    public:
        explicit Turns(test::VirtualTime& time) : time_(time) {}
        TaskID after(Duration delay, std::function<void()> work) override {
            return time_.after(delay, [this, work = std::move(work)] {
                ++turn;
                work();
            });
        }
        TaskID repeat(Duration, std::function<void()>) override { return 0; }
        void cancel(TaskID id) override { time_.cancel(id); }
        int turn = 0;

    private:
        test::VirtualTime& time_;
    };
    test::VirtualTime time;
    Turns turns(time);
    std::map<int, int> readyInTurn;
    std::vector<Date> readyAt;
    Settler settler(time, turns, {.ready = [&](const std::string&) {
                        ++readyInTurn[turns.turn];
                        readyAt.push_back(time.now());
                    }});
    test::TempDir dir;
    constexpr int kFiles = 3 * Settler::filesPerTurn + 5;
    const Date started = time.now();
    for (int i = 0; i < kFiles; ++i)
        settler.start(dir.write("f" + std::to_string(i) + ".pdf"), Settler::File(started));
    time.advance(2700ms);
    ASSERT_EQ(readyAt.size(), std::size_t(kFiles));
    EXPECT_EQ(readyAt.front(), started + 2700ms);
    EXPECT_EQ(readyAt.back(), started + 2700ms) << "the last of them as soon as the first";
    EXPECT_GE(readyInTurn.size(), 4u);
    for (const auto& [turn, count] : readyInTurn)
        EXPECT_LE(count, Settler::filesPerTurn) << "turn " << turn;
}

// A file whose writer holds it open, or whose name waits for a download, is read until the last
// reading and then arrives unsettled; a reserved name never counts as steady.
TEST_F(SettlerTest, GivesUpUnsettledAfterTheLastReading) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held);
        ready.clear();
        // Only an empty file can hold a download's name.
        const std::string path = start(held ? "held.pdf" : "writing.pdf", held ? "" : "data");
        if (held) {
            reserved = true;
        } else {
            settler.find(path)->writing = true;
        }
        time.advance(Settler::interval * Settler::maxRounds);
        EXPECT_TRUE(ready.empty());
        if (held) {
            // Reserved files wait for the download however long it takes; the file that replaces
            // them settles afresh.
            EXPECT_EQ(settler.find(path)->stable, 0);
            reserved = false;
            time.advance(3 * Settler::interval);
            ASSERT_EQ(ready, std::vector<std::string>{path});
            EXPECT_TRUE(settler.find(path)->settled);
        } else {
            time.advance(Settler::interval);
            ASSERT_EQ(ready, std::vector<std::string>{path});
            EXPECT_FALSE(settler.find(path)->settled);
        }
        (void)settler.take(path);
    }
}

TEST_F(SettlerTest, AFileTakenOrStartedTwiceIsReadOnce) {
    const std::string a = start("a.pdf");
    settler.start(a, Settler::File(time.now() - 1h));
    EXPECT_NE(settler.find(a)->added, time.now() - 1h) << "the first start stands";
    const std::string b = start("b.pdf");
    EXPECT_TRUE(settler.take(b).has_value());
    EXPECT_FALSE(settler.take(b).has_value());
    time.advance(2700ms);
    EXPECT_EQ(ready, std::vector<std::string>{a});
}

} // namespace
} // namespace lumaro
