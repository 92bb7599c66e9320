/*
 * A quit that waits for running moves is tested twice: on its own, with a plain number for the
 * moves and a virtual clock, and then on a real model copying between two devices. A request quits
 * at once if nothing moves; otherwise it announces the count and looks again at intervals until
 * the moves have ended or the limit is reached. No test sleeps: time passes only through advance.
 */
#include "Lumaro/App/QuitWait.h"
#include "Support/ModelKit/RoadFixture.h"
#include "Support/ModelKit/VirtualTime.h"
#include "Support/OtherDevice.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lumaro {
namespace {

struct QuitWaitTest : ::testing::Test {
    test::VirtualTime time;
    // Read through a callback at each look, so a test ends the moves simply by setting this to 0.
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
    // The second request joins the wait already under way, so the count is announced once and not
    // twice.
    EXPECT_EQ(waitingLines, std::vector<std::int64_t>{2});
    time.advance(std::chrono::milliseconds(950));
    EXPECT_EQ(quits, 0);
    moving = 0;
    time.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(wait.waits(), 10);
    // Long after the quit no timer may be left that would quit a second time.
    time.advance(std::chrono::seconds(120));
    EXPECT_EQ(quits, 1);
}

TEST_F(QuitWaitTest, AMoveThatNeverEndsHoldsTheQuitSixtySecondsAtMost) {
    moving = 1;
    wait.request();
    time.advance(std::chrono::milliseconds(59'950));
    EXPECT_EQ(quits, 0);
    // These 50 ms complete the sixty seconds, so the limit is checked from both sides: no quit at
    // 59.95, one at 60.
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
    // Ninety seconds have passed in all, but the moves ended after thirty, so the limit never
    // applied and no stop was called.
    EXPECT_EQ(calls, std::vector<std::string>{"quit"});
}

// A quit of a real model waits for whatever copies across drives in the background, shown on the
// board or not, and the history it saves says how each ended.
class QuitOnModel : public test::RoadFixture {};

TEST_F(QuitOnModel, ItWaitsForCopiesTheBoardDoesNotShow) {
    // A move within one device can be a mere rename. Only a second device forces the copying that
    // the quit has to wait for.
    if (const auto why = test::OtherDeviceDir::unavailable()) GTEST_SKIP() << *why;
    const struct {
        const char* what;
        std::function<void(AppModel*&, test::ModelKit&)> start; // leaves one copy running, with no row
        bool undone;
    } cases[] = {
        {"an undo after a restart",
         [](AppModel*& model, test::ModelKit& kit) {
             // The move is completed first, so that undoing it is the copy left running. The
             // pointer is the fixture's own, passed by reference, because the build replaces the
             // model.
             kit.executor.drain();
             model = &kit.build(test::ModelOptions().given(LumaroState(model->state())));
             model->undoLast();
         },
         true},
        {"a move during which everything was reset",
         [](AppModel*& model, test::ModelKit&) { model->resetEverything(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::OtherDeviceDir other;
        test::writeFile(other / "far.pdf", std::string(1 << 20, 'x'));
        model->arrive(*FileFacts::read(other / "far.pdf", kit.time.now()), std::nullopt, true);
        model->move(test::fileNumber(other / "far.pdf"));
        c.start(model, kit);
        // The copy waits in the executor until drain runs it. The count of moves below is already
        // 0, so a quit relying on that count alone would leave too early.
        ASSERT_EQ(kit.executor.waiting(WorkPriority::userInitiated), 1u);
        ASSERT_EQ(model->movingCount(), 0);

        int quits = 0;
        QuitWait wait(QuitWait::onModel(*model, {.scheduler = kit.time, .quit = [&] { ++quits; }}));
        wait.request();
        EXPECT_EQ(quits, 0);
        kit.executor.drain();
        // The end of the copy is noticed at the next look, so one interval has to pass before the
        // quit.
        kit.time.advance(QuitWait::wait);
        EXPECT_EQ(quits, 1);
        ASSERT_FALSE(model->history().empty());
        EXPECT_EQ(model->history().back().undone, c.undone);
        // An undone move has put the file back where it came from; a completed one has taken it
        // away.
        EXPECT_EQ(std::filesystem::exists(other / "far.pdf"), c.undone);
    }
}

} // namespace
} // namespace lumaro
