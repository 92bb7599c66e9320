#pragma once

#include "LumaroUI/Model/Seams/Scheduler.h"
#include "LumaroUI/Model/Seams/TimeSource.h"

#include <functional>
#include <map>
#include <set>
#include <utility>

namespace lumaro::test {

// One time for both the model's clock and its timers. It starts at the real time of day (the dates of
// real files are real) and moves only when the test advances it; timers due on the way run in order,
// each at its own moment.
class VirtualTime final : public TimeSource, public Scheduler {
public:
    VirtualTime();

    [[nodiscard]] Date now() const override { return now_; }
    TaskID after(Duration delay, std::function<void()> work) override;
    TaskID repeat(Duration interval, std::function<void()> work) override;
    void cancel(TaskID id) override;

    // Moves time forward by `span`, running every task that falls due, in order.
    void advance(Duration span);
    void advanceTo(Date moment);
    [[nodiscard]] std::size_t pendingTasks() const { return tasks_.size(); }
    // Every task made so far, cancelled ones included: in the app each is a timer of its own.
    [[nodiscard]] std::size_t tasksMade() const { return next_ - 1; }

private:
    struct Task {
        Date due;
        Duration interval; // zero: once
        std::function<void()> work;
    };
    std::map<TaskID, Task> tasks_;
    std::set<std::pair<Date, TaskID>> queue_; // what falls due next; of two at once, the older task
    TaskID next_ = 1;
    Date now_;
};

} // namespace lumaro::test
