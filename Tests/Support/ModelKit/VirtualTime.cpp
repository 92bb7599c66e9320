#include "Support/ModelKit/VirtualTime.h"

#include <algorithm>

namespace lumaro::test {

VirtualTime::VirtualTime() : now_(lumaro::now()) {}

Scheduler::TaskID VirtualTime::after(Duration delay, std::function<void()> work) {
    const TaskID id = next_++;
    tasks_[id] = {now_ + std::max(delay, Duration::zero()), Duration::zero(), std::move(work)};
    return id;
}

Scheduler::TaskID VirtualTime::repeat(Duration interval, std::function<void()> work) {
    const TaskID id = next_++;
    tasks_[id] = {now_ + interval, std::max(interval, Duration(1)), std::move(work)};
    return id;
}

void VirtualTime::cancel(TaskID id) {
    tasks_.erase(id);
}

void VirtualTime::advance(Duration span) {
    advanceTo(now_ + span);
}

void VirtualTime::advanceTo(Date moment) {
    for (;;) {
        // The earliest due task; of two due together, the one scheduled first.
        auto next = tasks_.end();
        for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
            if (it->second.due <= moment && (next == tasks_.end() || it->second.due < next->second.due))
                next = it;
        }
        if (next == tasks_.end()) break;
        now_ = std::max(now_, next->second.due);
        std::function<void()> work = next->second.work;
        if (next->second.interval == Duration::zero()) {
            tasks_.erase(next);
        } else {
            next->second.due += next->second.interval;
        }
        work();
    }
    now_ = std::max(now_, moment);
}

} // namespace lumaro::test
