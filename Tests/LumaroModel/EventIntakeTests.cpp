/*
 * Tests how EventIntake turns batches of file events into calls to its hooks. The fixture's hooks
 * write each call down as a line of text, so a test can compare content and order at once. Large
 * batches continue over later turns driven by the virtual clock, while events from another thread
 * come through the mailbox and need Qt's event loop to run.
 */
#include "LumaroUI/Model/EventIntake.h"
#include "Support/ModelKit/ModelKit.h"
#include "Support/ModelKit/VirtualTime.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <thread>

namespace lumaro {
namespace {

// What the intake handed on, in order.
struct Seen {
    // One line for each hook call, with batch starts and ends included, so a position in the list
    // also proves the order.
    std::vector<std::string> lines;
    // Counts finished batches whichever of the two end lines was written.
    int ends = 0;
};

class EventIntakeTest : public testing::Test {
protected:
    EventIntakeTest() { test::ensureCoreApplication(); }

    // The hooks write into the fixture, so an intake must not outlive it; the tests keep theirs as
    // local variables.
    EventIntake::Hooks hooks() {
        return {.begin = [this](const std::vector<FileEvent>& events) {
                    seen.lines.push_back("begin " + std::to_string(events.size()));
                },
                .event =
                    [this](const FileEvent& event) {
                        seen.lines.push_back(event.path + (event.written ? " written" : ""));
                        // The answer tells the intake whether to follow the path. For the one
                        // refused here, later events must not reach the writer hook.
                        return event.path != "unfollowed";
                    },
                .writer =
                    [this](const std::string& path, bool writing) {
                        seen.lines.push_back(path + (writing ? " writing" : " done"));
                    },
                .end = [this](bool historyDone) {
                    ++seen.ends;
                    seen.lines.push_back(historyDone ? "end, history done" : "end");
                }};
    }

    test::VirtualTime time;
    // Lives on the test's thread, which is therefore where the mailbox delivers.
    QObject owner;
    Seen seen;
};

// In the first batch "a" is handed on once; its later write becomes "a writing" and its second
// creation gives nothing. The event that marks the history as done is counted in "begin 8" but
// shows up just in the end line.
TEST_F(EventIntakeTest, HandsOnTheFirstEventOfEachPathAndLaterOnesOnlyForTheWriter) {
    EventIntake intake(time, Mailbox::make(&owner), hooks());
    intake.take({{.path = "a", .created = true},
                 {.path = "a", .written = true},
                 {.path = "b", .written = true},
                 {.path = "unfollowed", .created = true},
                 {.path = "unfollowed", .closed = true},
                 {.path = "b", .closed = true},
                 {.path = "a", .created = true},
                 {.historyDone = true}});
    // A new batch starts afresh: "a" is handed on again although the batch before had it.
    intake.take({{.path = "a", .renamed = true}});
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"begin 8", "a", "a writing", "b written", "unfollowed",
                                                    "b done", "end, history done", "begin 1", "a", "end"}));
}

// Ten thousand events at once take many turns of the main loop, a few hundred each, and a batch that
// comes meanwhile waits for the one before it.
TEST_F(EventIntakeTest, ALargeBatchIsWorkedThroughOverSeveralTurnsInOrder) {
    EventIntake intake(time, Mailbox::make(&owner), hooks());
    std::vector<FileEvent> many;
    for (int i = 0; i < 10'000; ++i)
        many.push_back({.path = "f" + std::to_string(i), .created = true});
    intake.take(std::move(many));
    // The first turn runs inside take() itself. The extra one is the line for the batch's start.
    EXPECT_LE(seen.lines.size(), 1 + EventIntake::eventsPerTurn);
    intake.take({{.path = "later", .created = true}});
    EXPECT_EQ(seen.ends, 0);
    // No time needs to pass: advancing by zero runs the turns still due, for both batches.
    time.advance(Duration::zero());
    ASSERT_EQ(seen.lines.size(), 10'000u + 5u);
    EXPECT_EQ(seen.lines[10'000], "f9999");
    EXPECT_EQ(seen.lines[10'003], "later");
    EXPECT_EQ(seen.ends, 2);
}

TEST_F(EventIntakeTest, TheSinkDeliversOnTheOwnersThreadUntilTheMailboxCloses) {
    const auto mailbox = Mailbox::make(&owner);
    EventIntake intake(time, mailbox, hooks());
    const auto sink = intake.sink();
    // The thread is joined before the lines are looked at, so the check cannot race with it.
    std::thread([&] { sink({{.path = "a", .created = true}}); }).join();
    EXPECT_TRUE(seen.lines.empty()) << "not on the watcher's thread";
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"begin 1", "a", "end"}));
    sink({{.path = "b", .created = true}});
    // Closed after the sink was called but before Qt delivers, so an event already on its way is
    // dropped and the count stays at one.
    mailbox->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.ends, 1);
}

} // namespace
} // namespace lumaro
