#include "Platform/System/SerialQueue.h"

#include "Platform/System/CurrentThread.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>

namespace lumaro::sys {

// Shared with the thread, so a queue closed and destroyed from one of its own tasks leaves the
// thread nothing dangling to finish with.
struct SerialQueue::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool closed = false;
};

SerialQueue::SerialQueue(std::string name) : state_(std::make_shared<State>()) {
    thread_ = std::thread([state = state_, name = std::move(name)] {
        CurrentThread::setName(name);
        std::unique_lock lock(state->mutex);
        for (;;) {
            state->wake.wait(lock, [&] { return state->closed || !state->tasks.empty(); });
            if (state->closed) return;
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

void SerialQueue::close() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
        dropped.swap(state_->tasks);
    }
    state_->wake.notify_one();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

} // namespace lumaro::sys
