/*
 * Keeps tasks in a map by ID and their due moments in an ordered set, changed together, so that
 * advancing can take the earliest, move the clock to it and run its work.
 */
#include "Support/ModelKit/VirtualTime.h"

#include <algorithm>

namespace lumaro::test {

VirtualTime::VirtualTime() : now_(lumaro::now()) {}

Scheduler::TaskID VirtualTime::after(Duration delay, std::function<void()> work) {
    const TaskID id = next_++;
    tasks_[id] = {now_ + std::max(delay, Duration::zero()), Duration::zero(), std::move(work)};
    queue_.emplace(tasks_[id].due, id);
    return id;
}

Scheduler::TaskID VirtualTime::repeat(Duration interval, std::function<void()> work) {
    const TaskID id = next_++;
    tasks_[id] = {now_ + interval, std::max(interval, Duration(1)), std::move(work)};
    queue_.emplace(tasks_[id].due, id);
    return id;
}

void VirtualTime::cancel(TaskID id) {
    const auto it = tasks_.find(id);
    if (it == tasks_.end()) return;
    queue_.erase({it->second.due, id});
    tasks_.erase(it);
}

void VirtualTime::advance(Duration span) {
    advanceTo(now_ + span);
}

void VirtualTime::advanceTo(Date moment) {
    while (!queue_.empty() && queue_.begin()->first <= moment) {
        const auto [due, id] = *queue_.begin();
        queue_.erase(queue_.begin());
        Task& task = tasks_.at(id);
        now_ = std::max(now_, due);
        // Copied because a one-shot task is erased before its work runs, and a repeating one may
        // cancel itself.
        std::function<void()> work = task.work;
        if (task.interval == Duration::zero()) {
            tasks_.erase(id);
        } else {
            // Counts from the due moment, not from the target: a 10 ms repeat advanced by 35 ms
            // runs at 10, 20 and 30.
            task.due += task.interval;
            queue_.emplace(task.due, id);
        }
        work();
    }
    now_ = std::max(now_, moment);
}

} // namespace lumaro::test
