#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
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
    // What becomes of the operations under way when the queue goes.
    enum class AtEnd {
        // The destructor waits for them.
        waitForRunning,
        // The destructor returns at once; they finish on their own threads, which end after them. For
        // read-only work whose result nobody wants once the queue is gone: an operation must then own
        // all it uses.
        leaveRunning
    };

    OperationQueue(std::string name, int maxConcurrentOperationCount, Priority priority,
                   AtEnd atEnd = AtEnd::waitForRunning);
    // Drops the operations not yet started and takes no more; running ones go on. Returns at once.
    void stop();
    // Stops, and waits for the running operations unless they are left running.
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void add(std::function<void()> operation);

    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] int maxConcurrentOperationCount() const { return maxConcurrent_; }
    [[nodiscard]] Priority priority() const { return priority_; }

    // Threads of `leaveRunning` queues, in this process, that have not ended yet, their thread-local
    // objects included. Once such queues are gone, nonzero means an operation still runs: the process
    // should then end without tearing down the libraries the operation may be using.
    [[nodiscard]] static int threadsLeftRunning();

private:
    // Shared with the threads, which may outlive the queue.
    struct Shared {
        Shared(std::string name, Priority priority) : name(std::move(name)), priority(priority) {}
        const std::string name;
        const Priority priority;
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> waiting;
        int idle = 0;
        bool stopping = false;
    };
    static void work(const std::shared_ptr<Shared>& shared, bool counted);

    const std::string name_;
    const int maxConcurrent_;
    const Priority priority_;
    const AtEnd atEnd_;
    const std::shared_ptr<Shared> shared_;
    std::vector<std::thread> threads_;
};

} // namespace lumaro
