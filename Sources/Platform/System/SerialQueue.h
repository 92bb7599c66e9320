#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace lumaro::sys {

// One named thread that runs posted tasks one at a time, in the order they were posted. A delayed
// task joins the end of the line when its time comes.
class SerialQueue final {
public:
    using Clock = std::chrono::steady_clock;

    // Starts the thread at once; `name` is what the system shows for it (at most 15 bytes are kept).
    explicit SerialQueue(std::string name);
    ~SerialQueue(); // closes
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Queues a task. Answers false, dropping the task, once the queue is closed.
    bool post(std::function<void()> task);
    // Queues a task once `delay` has passed. Answers false, dropping the task, once the queue is closed.
    bool postAfter(Clock::duration delay, std::function<void()> task);
    // Runs `work` after every task posted before it and returns once it has run. Answers false, without
    // running it, when the queue closes before its turn. Called from one of its own tasks it would wait
    // forever.
    bool sync(const std::function<void()>& work);
    // Refuses further tasks, drops those still waiting (delayed ones too), lets a running one finish and
    // joins the thread. Called from one of its own tasks it cannot wait for itself: the thread then ends
    // after that task.
    void close();

private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace lumaro::sys
