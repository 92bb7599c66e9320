/*
 * Runs queued functions on a single thread. Callers add to `ready_` or `delayed_` under `mutex_`
 * and then signal `wake_`; run moves due delayed work into `ready_`, runs the front piece with the
 * mutex released, and sleeps until the next signal or due time.
 */
#include "LumaroCore/SerialWorker.h"

#include "Platform/System/CurrentThread.h"

namespace lumaro {

SerialWorker::SerialWorker(std::string name) : name_(std::move(name)), thread_([this] { run(); }) {}

SerialWorker::~SerialWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Waits until `ready_` has drained, so the worker must not be destroyed from its own work: a
    // thread cannot join itself.
    thread_.join();
}

void SerialWorker::async(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        ready_.push_back(std::move(work));
    }
    wake_.notify_all();
}

void SerialWorker::asyncAfter(Clock::duration delay, std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        delayed_.emplace(Clock::now() + delay, std::move(work));
    }
    wake_.notify_all();
}

void SerialWorker::sync(const std::function<void()>& work) {
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    async([&] {
        work();
        std::lock_guard lock(doneMutex);
        done = true;
        // Signalled while `doneMutex` is held, so the waiting caller cannot return and destroy
        // these locals before the call ends.
        doneSignal.notify_all();
    });
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
}

void SerialWorker::run() {
    sys::CurrentThread::setName(name_);
    std::unique_lock lock(mutex_);
    for (;;) {
        // Due delayed work goes behind what is already waiting, earliest first (equal times keep
        // the order they were queued in).
        const auto now = Clock::now();
        while (!delayed_.empty() && delayed_.begin()->first <= now) {
            ready_.push_back(std::move(delayed_.begin()->second));
            delayed_.erase(delayed_.begin());
        }
        if (!ready_.empty()) {
            auto work = std::move(ready_.front());
            ready_.pop_front();
            lock.unlock();
            work();
            // Destroys the captures while unlocked; a destructor that queues more work would
            // otherwise block on `mutex_`.
            work = nullptr;
            lock.lock();
            continue;
        }
        if (stopping_) return;
        if (delayed_.empty())
            wake_.wait(lock);
        else
            wake_.wait_until(lock, delayed_.begin()->first);
    }
}

} // namespace lumaro
