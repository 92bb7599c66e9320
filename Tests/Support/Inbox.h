#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace lumaro::test {

// Collects what another thread hands over, so a test can wait, with a deadline, for what a real
// system event brings instead of sleeping.
template <typename T>
class Inbox final {
public:
    void push(T item) {
        {
            std::lock_guard lock(mutex_);
            items_.push_back(std::move(item));
        }
        changed_.notify_all();
    }

    // Waits until `done` holds for everything received so far; false when the deadline passes first.
    bool waitFor(const std::function<bool(const std::vector<T>&)>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return done(items_); });
    }

    [[nodiscard]] std::vector<T> items() const {
        std::lock_guard lock(mutex_);
        return items_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<T> items_;
};

} // namespace lumaro::test
