#pragma once

#include "LumaroUI/Model/Seams/Executor.h"

#include <deque>
#include <functional>
#include <utility>

namespace lumaro::test {

// Keeps background work until the test runs it, on the test's own thread. Results then reach the
// model through its queued calls, which `drain` delivers too.
class ManualExecutor final : public Executor {
public:
    void run(WorkPriority priority, std::function<void()> work) override;

    // Runs the waiting work (and whatever it starts) and delivers the results to the model.
    void drain();
    // Delivers queued calls to the main thread without running waiting work.
    static void deliver();
    [[nodiscard]] std::size_t waiting() const { return jobs_.size(); }
    [[nodiscard]] std::size_t waiting(WorkPriority priority) const;

private:
    std::deque<std::pair<WorkPriority, std::function<void()>>> jobs_;
};

} // namespace lumaro::test
