#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace lumaro {

// One named thread that runs work strictly one piece at a time, in the order it was queued. Delayed
// work joins the end of the queue when its time comes.
class SerialWorker final {
public:
    using Clock = std::chrono::steady_clock;

    explicit SerialWorker(std::string name);
    // Work already queued still runs; delayed work whose time has not come is dropped.
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void async(std::function<void()> work);
    void asyncAfter(Clock::duration delay, std::function<void()> work);
    // Runs `work` after everything queued before it and returns when it has run. Calling it from work
    // running on this queue would wait forever.
    void sync(const std::function<void()>& work);

    [[nodiscard]] const std::string& name() const { return name_; }

private:
    void run();

    const std::string name_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> ready_;
    std::multimap<Clock::time_point, std::function<void()>> delayed_;
    bool stopping_ = false;
    std::thread thread_; // last, so it starts once everything it uses exists
};

} // namespace lumaro
