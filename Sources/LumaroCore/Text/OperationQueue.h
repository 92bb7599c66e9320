#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumaro {

// Runs operations on its own threads, first come first served, at most `maxConcurrentOperationCount`
// at once. Threads are started as work needs them and then kept.
class OperationQueue final {
public:
    enum class Priority {
        normal,
        // Work the user does not wait for: its threads run niced.
        utility
    };

    OperationQueue(std::string name, int maxConcurrentOperationCount, Priority priority);
    // Drops the operations not yet started and takes no more; running ones go on. Returns at once.
    void stop();
    // Stops, and waits for the running operations.
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void add(std::function<void()> operation);

    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] int maxConcurrentOperationCount() const { return maxConcurrent_; }
    [[nodiscard]] Priority priority() const { return priority_; }

private:
    void work();

    const std::string name_;
    const int maxConcurrent_;
    const Priority priority_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> waiting_;
    std::vector<std::thread> threads_;
    int idle_ = 0;
    bool stopping_ = false;
};

} // namespace lumaro
