#include "Platform/System/SerialQueue.h"

#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace lumaro::sys;
using namespace std::chrono_literals;

namespace {

// What the tasks did, in the order they did it; written on the queue's thread.
struct Log {
    std::mutex mutex;
    std::vector<std::string> entries;

    void add(std::string entry) {
        std::lock_guard lock(mutex);
        entries.push_back(std::move(entry));
    }
    std::vector<std::string> taken() {
        std::lock_guard lock(mutex);
        return entries;
    }
};

} // namespace

// Delayed tasks that come due while others wait go behind them, earliest first; a sync returns once
// everything posted before it has run.
TEST(SerialQueue, RunsTasksInTurnDelayedOnesWhenDueAndSyncAfterThoseBefore) {
    SerialQueue queue("test.serial");
    Log log;
    std::promise<void> go, lateRan;
    SerialQueue::Clock::time_point bothDue;
    ASSERT_TRUE(queue.post([&, started = go.get_future().share()] {
        started.wait();
        std::this_thread::sleep_until(bothDue);
    }));
    ASSERT_TRUE(queue.postAfter(2ms, [&] {
        log.add("late");
        lateRan.set_value();
    }));
    ASSERT_TRUE(queue.postAfter(1ms, [&] { log.add("early"); }));
    bothDue = SerialQueue::Clock::now() + 2ms;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(queue.post([&log, i] { log.add(std::to_string(i)); }));
    go.set_value();
    lateRan.get_future().wait();
    EXPECT_EQ(log.taken(), (std::vector<std::string>{"0", "1", "2", "early", "late"}));

    ASSERT_TRUE(queue.post([&] { log.add("3"); }));
    EXPECT_TRUE(queue.sync([&] { log.add("sync"); }));
    EXPECT_EQ(log.taken(), (std::vector<std::string>{"0", "1", "2", "early", "late", "3", "sync"}));
}

// Closed from one of its own tasks: that task finishes, the tasks still waiting (delayed ones too)
// never run, and everything handed in afterwards is refused, a sync without waiting.
TEST(SerialQueue, ClosingDropsWaitingTasksAndRefusesLaterOnes) {
    SerialQueue queue("test.serial");
    Log log;
    std::promise<void> running, go, closed;
    ASSERT_TRUE(queue.post([&, started = go.get_future().share()] {
        running.set_value();
        started.wait();
        queue.close();
        log.add("closing");
        closed.set_value();
    }));
    running.get_future().wait();
    ASSERT_TRUE(queue.post([&] { log.add("waiting"); }));
    ASSERT_TRUE(queue.postAfter(0ms, [&] { log.add("delayed"); }));
    go.set_value();
    closed.get_future().wait();

    EXPECT_FALSE(queue.post([&] { log.add("posted"); }));
    EXPECT_FALSE(queue.postAfter(0ms, [&] { log.add("posted later"); }));
    EXPECT_FALSE(queue.sync([&] { log.add("synced"); }));
    queue.close(); // joins the thread, which ended after the closing task
    EXPECT_EQ(log.taken(), std::vector<std::string>{"closing"});
}
