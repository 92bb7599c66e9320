/*
 * Runs queued closures on threads that add() starts one at a time, when too few are idle. The
 * queue and its threads meet only in a Shared block held by shared_ptr: add() pushes under its
 * mutex, work() pops under the same mutex but runs the operation with it released, and stop() sets
 * the flag that ends each thread's loop. A detached thread can therefore go on after the queue
 * object is gone.
 */
#include "LumaroCore/Text/OperationQueue.h"

#include "Platform/System/CurrentThread.h"

#include <algorithm>
#include <atomic>

namespace lumaro {
namespace {

std::atomic<int> leftRunning = 0;

// Counts its thread out when the thread ends. Made first on the thread, so destroyed last: after any
// thread-local object an operation made, such as a text engine.
struct CountedOut {
    ~CountedOut() { leftRunning.fetch_sub(1); }
};

} // namespace

OperationQueue::OperationQueue(std::string name, int maxConcurrentOperationCount, Priority priority, AtEnd atEnd)
    : name_(std::move(name)), maxConcurrent_(std::max(1, maxConcurrentOperationCount)), priority_(priority),
      atEnd_(atEnd), shared_(std::make_shared<Shared>(name_, priority)) {}

int OperationQueue::threadsLeftRunning() {
    return leftRunning.load();
}

void OperationQueue::stop() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        dropped.swap(shared_->waiting);
    }
    shared_->wake.notify_all();
    // Destroyed outside the lock: what an operation holds may be anything.
}

OperationQueue::~OperationQueue() {
    stop();
    for (auto& thread : threads_) {
        if (atEnd_ == AtEnd::leaveRunning)
            thread.detach();
        else
            thread.join();
    }
}

void OperationQueue::add(std::function<void()> operation) {
    std::lock_guard lock(shared_->mutex);
    if (shared_->stopping) return;
    shared_->waiting.push_back(std::move(operation));
    // The new operation is already in the count: with one idle thread and two waiting operations,
    // 1 < 2 starts another thread if the limit allows. A notified thread still counts as idle
    // until it gets the mutex, so testing for zero idle threads would miss that need.
    if (shared_->idle < static_cast<int>(shared_->waiting.size()) &&
        static_cast<int>(threads_.size()) < maxConcurrent_) {
        const bool counted = atEnd_ == AtEnd::leaveRunning;
        // Counted before the thread exists, so that threadsLeftRunning() cannot miss one that has
        // started but not yet run.
        if (counted) leftRunning.fetch_add(1);
        threads_.emplace_back([shared = shared_, counted] { work(shared, counted); });
    } else {
        shared_->wake.notify_one();
    }
}

void OperationQueue::work(const std::shared_ptr<Shared>& shared, bool counted) {
    if (counted) {
        thread_local const CountedOut countedOut;
        (void)countedOut;
    }
    sys::CurrentThread::setName(shared->name);
    if (shared->priority == Priority::utility) sys::CurrentThread::lowerToUtility();
    std::unique_lock lock(shared->mutex);
    for (;;) {
        ++shared->idle;
        shared->wake.wait(lock, [&] { return shared->stopping || !shared->waiting.empty(); });
        --shared->idle;
        if (shared->stopping) return;
        auto operation = std::move(shared->waiting.front());
        shared->waiting.pop_front();
        lock.unlock();
        operation();
        // Frees what the operation captured while the mutex is released, so a destructor there may
        // call add() without deadlock.
        operation = nullptr;
        lock.lock();
    }
}

} // namespace lumaro
