/*
 * Queues jobs in arrival order, whatever their priority, and runs them when the test drains the
 * queue.
 */
#include "Support/ModelKit/ManualExecutor.h"

#include <QCoreApplication>
#include <algorithm>

namespace lumaro::test {

void ManualExecutor::run(WorkPriority priority, std::function<void()> work) {
    jobs_.emplace_back(priority, std::move(work));
}

void ManualExecutor::drain() {
    do {
        while (!jobs_.empty()) {
            // Taken off the queue before it runs, because a job may queue more work.
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            job.second();
        }
        // Delivered results may start new jobs, hence the outer loop.
        deliver();
    } while (!jobs_.empty());
}

void ManualExecutor::deliver() {
    QCoreApplication::sendPostedEvents();
}

std::size_t ManualExecutor::waiting(WorkPriority priority) const {
    return static_cast<std::size_t>(
        std::ranges::count_if(jobs_, [priority](const auto& job) { return job.first == priority; }));
}

} // namespace lumaro::test
