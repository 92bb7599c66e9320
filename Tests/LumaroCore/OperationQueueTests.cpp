#include "LumaroCore/Text/OperationQueue.h"

#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>

using namespace lumaro;
using namespace std::chrono_literals;

namespace {

// What the operations share with the test; they own it, so it outlives a queue that left them.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false, released = false, finished = false, laterRan = false;

    bool waitFor(bool Gate::*flag) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 60s, [&] { return this->*flag; });
    }
    void set(bool Gate::*flag) {
        std::lock_guard lock(mutex);
        this->*flag = true;
        changed.notify_all();
    }
};

} // namespace

// Its end drops the operations not yet started either way; the one under way is waited for, as moves
// need, or left to finish on its own thread, as a reading nobody wants any more can be.
TEST(OperationQueue, ItsEndDropsWaitingWorkAndWaitsForRunningWorkOnlyWhenAskedTo) {
    for (const auto atEnd : {OperationQueue::AtEnd::waitForRunning, OperationQueue::AtEnd::leaveRunning}) {
        const bool leaves = atEnd == OperationQueue::AtEnd::leaveRunning;
        SCOPED_TRACE(leaves ? "leaveRunning" : "waitForRunning");
        const int leftBefore = OperationQueue::threadsLeftRunning();
        const auto gate = std::make_shared<Gate>();
        auto queue = std::make_unique<OperationQueue>("test.queue", 1, OperationQueue::Priority::utility, atEnd);
        queue->add([gate] {
            gate->set(&Gate::started);
            gate->waitFor(&Gate::released);
            gate->set(&Gate::finished);
        });
        queue->add([gate] { gate->set(&Gate::laterRan); });
        ASSERT_TRUE(gate->waitFor(&Gate::started));

        // Ended on another thread, so that a queue that waits is seen waiting, not hanging the test.
        auto ended = std::async(std::launch::async, [&queue] { queue.reset(); });
        const bool endedAtOnce = ended.wait_for(leaves ? 60s : 200ms) == std::future_status::ready;
        EXPECT_EQ(endedAtOnce, leaves) << "the end waits for the operation under way only when asked to";
        if (leaves) {
            EXPECT_GT(OperationQueue::threadsLeftRunning(), leftBefore);
        }
        gate->set(&Gate::released);
        ASSERT_EQ(ended.wait_for(60s), std::future_status::ready);
        ended.get();
        EXPECT_TRUE(gate->waitFor(&Gate::finished)) << "the operation under way runs to its end";

        // A left thread is counted out once it has ended, not before.
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (OperationQueue::threadsLeftRunning() != leftBefore && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        EXPECT_EQ(OperationQueue::threadsLeftRunning(), leftBefore);
        std::lock_guard lock(gate->mutex);
        EXPECT_FALSE(gate->laterRan) << "work not yet started is dropped";
    }
}
