/*
 * Tests the Qt and thread-based pieces the model uses to run work elsewhere, bring results back
 * and set timers. Here they run for real, with actual threads and an actual event loop, so the
 * tests wait on conditions with a deadline and not on fixed delays. Results that arrive on the
 * main thread appear only while its event loop is being run.
 */
#include "LumaroUI/Model/Seams/Mailbox.h"
#include "LumaroUI/Model/Seams/QtScheduler.h"
#include "LumaroUI/Model/Seams/ThreadPoolExecutor.h"
#include "Support/Inbox.h"
#include "Support/ModelKit/ModelKit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace lumaro {
namespace {

using namespace std::chrono_literals;

// Lets the main thread's event loop run until `done` holds or a generous deadline passes.
bool processEventsUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10s);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    // Asks once more, so the answer says whether the condition holds and not whether time ran out.
    return done();
}

TEST(ThreadPoolExecutor, RunsUtilityWorkNicedAndUserWorkNot) {
    test::ensureCoreApplication();
    test::Inbox<std::pair<WorkPriority, int>> niceness;
    {
        // The inbox is declared outside this block and so outlives the executor whose threads push
        // into it.
        ThreadPoolExecutor executor(1, 1);
        for (const WorkPriority p : {WorkPriority::utility, WorkPriority::userInitiated}) {
            executor.run(p, [&, p] {
                errno = 0;
                // On Linux a nice value belongs to a thread, so the worker asks about its own
                // thread id, not the process.
                niceness.push({p, ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()))});
            });
        }
        ASSERT_TRUE(niceness.waitFor([](const auto& got) { return got.size() == 2; }));
    }
    const int own = ::getpriority(PRIO_PROCESS, 0);
    for (const auto& [priority, nice] : niceness.items()) {
        // A higher nice value means a lower priority. Both checks are relative to this thread's
        // value, because the test run itself may be niced.
        if (priority == WorkPriority::utility)
            EXPECT_GT(nice, own);
        else
            EXPECT_EQ(nice, own);
    }
}

TEST(Mailbox, DeliversOnTheOwnersThreadAndDropsOnceClosed) {
    test::ensureCoreApplication();
    QObject owner;
    auto mailbox = Mailbox::make(&owner);
    std::vector<std::thread::id> ranOn;
    ThreadPoolExecutor executor(1, 1);
    test::Inbox<bool> posted;
    // The mailbox is captured by value so the worker holds its own handle; the inner task runs
    // later, on the main thread, and is the one that writes to ranOn.
    executor.run(WorkPriority::userInitiated, [&, mailbox] {
        posted.push(mailbox->post([&] { ranOn.push_back(std::this_thread::get_id()); }));
    });
    ASSERT_TRUE(posted.waitFor([](const auto& got) { return !got.empty(); }));
    ASSERT_TRUE(processEventsUntil([&] { return !ranOn.empty(); }));
    EXPECT_EQ(ranOn, std::vector{std::this_thread::get_id()});

    // A result on its way when the owner goes is dropped, and later ones are refused.
    EXPECT_TRUE(mailbox->post([&] { ranOn.push_back({}); }));
    mailbox->close();
    EXPECT_FALSE(mailbox->post([&] { ranOn.push_back({}); }));
    // Delivers whatever is still queued. The size stays 1, so the task accepted before the close
    // did not run either.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ranOn.size(), 1u);
}

TEST(QtScheduler, RunsOnceRepeatsAndCancels) {
    test::ensureCoreApplication();
    QtScheduler scheduler;
    std::vector<std::string> ran;
    const auto cancelled = scheduler.after(1ms, [&] { ran.emplace_back("cancelled"); });
    scheduler.after(5ms, [&] { ran.emplace_back("once"); });
    // Declared ahead of the call because the work needs its own id to cancel itself, and that id
    // is known only once repeat() returns.
    Scheduler::TaskID ticking = 0;
    int ticks = 0;
    ticking = scheduler.repeat(2ms, [&] {
        if (++ticks == 3) scheduler.cancel(ticking); // from inside its own work
    });
    // Cancelled before the event loop has run, so the 1 ms task has had no chance to fire.
    scheduler.cancel(cancelled);
    ASSERT_TRUE(processEventsUntil([&] { return ticks == 3 && !ran.empty(); }));
    // Gives a fourth tick or the cancelled task another chance to show up before the final counts.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(ran, std::vector<std::string>{"once"});
}

} // namespace
} // namespace lumaro
