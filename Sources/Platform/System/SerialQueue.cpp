#include "Platform/System/SerialQueue.h"

#include "Platform/System/CurrentThread.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>

namespace lumaro::sys {

// Shared with the thread, so a queue closed and destroyed from one of its own tasks leaves the
// thread nothing dangling to finish with.
struct SerialQueue::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    std::multimap<Clock::time_point, std::function<void()>> delayed; // equal times keep their order
    bool closed = false;
};

SerialQueue::SerialQueue(std::string name) : state_(std::make_shared<State>()) {
    thread_ = std::thread([state = state_, name = std::move(name)] {
        CurrentThread::setName(name);
        std::unique_lock lock(state->mutex);
        for (;;) {
            const auto now = Clock::now();
            while (!state->delayed.empty() && state->delayed.begin()->first <= now) {
                state->tasks.push_back(std::move(state->delayed.begin()->second));
                state->delayed.erase(state->delayed.begin());
            }
            if (state->closed) return;
            if (state->tasks.empty()) {
                if (state->delayed.empty())
                    state->wake.wait(lock);
                else
                    state->wake.wait_until(lock, state->delayed.begin()->first);
                continue;
            }
            auto task = std::move(state->tasks.front());
            state->tasks.pop_front();
            lock.unlock();
            task();
            task = nullptr; // whatever the task captured goes before the next one starts
            lock.lock();
        }
    });
}

SerialQueue::~SerialQueue() {
    close();
    if (thread_.joinable()) thread_.detach(); // destroyed by its own task; the thread ends right after
}

bool SerialQueue::post(std::function<void()> task) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->closed) return false;
        state_->tasks.push_back(std::move(task));
    }
    state_->wake.notify_one();
    return true;
}

bool SerialQueue::postAfter(Clock::duration delay, std::function<void()> task) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->closed) return false;
        state_->delayed.emplace(Clock::now() + delay, std::move(task));
    }
    state_->wake.notify_one();
    return true;
}

bool SerialQueue::sync(const std::function<void()>& work) {
    // Only the task holds the promise: a task dropped unrun breaks it, and the wait ends.
    auto ran = std::make_shared<std::promise<void>>();
    std::future<void> done = ran->get_future();
    (void)post([&work, ran = std::move(ran)] {
        work();
        ran->set_value();
    });
    try {
        done.get();
        return true;
    } catch (const std::future_error&) {
        return false;
    }
}

void SerialQueue::close() {
    std::deque<std::function<void()>> dropped;
    std::multimap<Clock::time_point, std::function<void()>> droppedLater;
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
        dropped.swap(state_->tasks);
        droppedLater.swap(state_->delayed);
    }
    state_->wake.notify_one();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

} // namespace lumaro::sys
