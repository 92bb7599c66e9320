#include "Lumaro/App/QuitWait.h"
#include "Support/ModelKit/VirtualTime.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lumaro {
namespace {

struct QuitWaitTest : ::testing::Test {
    test::VirtualTime time;
    std::int64_t moving = 0;
    std::vector<std::int64_t> waitingLines;
    int quits = 0;
    std::vector<std::string> calls; // "stop" and "quit", in their order
    QuitWait wait{{.scheduler = time,
                   .moving = [this] { return moving; },
                   .waiting = [this](std::int64_t count) { waitingLines.push_back(count); },
                   .stopMoves = [this] { calls.emplace_back("stop"); },
                   .quit =
                       [this] {
                           ++quits;
                           calls.emplace_back("quit");
                       }}};
};

TEST_F(QuitWaitTest, WithNothingMovingItQuitsAtOnceWithoutAWord) {
    wait.request();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(waitingLines.empty());
}

TEST_F(QuitWaitTest, ItQuitsWithinAWaitOfTheLastMovesEnd) {
    moving = 2;
    wait.request();
    wait.request();
    EXPECT_EQ(waitingLines, std::vector<std::int64_t>{2});
    time.advance(std::chrono::milliseconds(950));
    EXPECT_EQ(quits, 0);
    moving = 0;
    time.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(wait.waits(), 10);
    time.advance(std::chrono::seconds(120));
    EXPECT_EQ(quits, 1);
}

TEST_F(QuitWaitTest, AMoveThatNeverEndsHoldsTheQuitSixtySecondsAtMost) {
    moving = 1;
    wait.request();
    time.advance(std::chrono::milliseconds(59'950));
    EXPECT_EQ(quits, 0);
    time.advance(std::chrono::milliseconds(50));
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(wait.waits(), QuitWait::mostWaits);
    // Stopped, not left running past the model: a copy that finished then would go unrecorded.
    EXPECT_EQ(calls, (std::vector<std::string>{"stop", "quit"}));
}

TEST_F(QuitWaitTest, MovesThatEndInTimeAreNeverStopped) {
    moving = 1;
    wait.request();
    time.advance(std::chrono::seconds(30));
    moving = 0;
    time.advance(std::chrono::seconds(60));
    EXPECT_EQ(calls, std::vector<std::string>{"quit"});
}

} // namespace
} // namespace lumaro
