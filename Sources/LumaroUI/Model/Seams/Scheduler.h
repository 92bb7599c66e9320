#pragma once

#include "LumaroUI/Model/Seams/TimeSource.h"

#include <cstdint>
#include <functional>

namespace lumaro {

// Runs work on the main thread later: once after a delay, or again and again. A cancelled task never
// runs again; cancelling one that ended or never existed does nothing. Main thread only.
class Scheduler {
public:
    using TaskID = std::uint64_t;

    virtual ~Scheduler() = default;
    virtual TaskID after(Duration delay, std::function<void()> work) = 0;
    virtual TaskID repeat(Duration interval, std::function<void()> work) = 0;
    virtual void cancel(TaskID id) = 0;
};

// Owns one scheduled task and cancels it when it is replaced, reset or destroyed, so a timer can
// never call into an object that is gone.
class ScheduledTask final {
public:
    ScheduledTask() = default;
    ScheduledTask(Scheduler& scheduler, Scheduler::TaskID id) : scheduler_(&scheduler), id_(id) {}
    ~ScheduledTask() { cancel(); }
    ScheduledTask(ScheduledTask&& other) noexcept : scheduler_(other.scheduler_), id_(other.id_) {
        other.scheduler_ = nullptr;
    }
    ScheduledTask& operator=(ScheduledTask&& other) noexcept {
        if (this != &other) {
            cancel();
            scheduler_ = other.scheduler_;
            id_ = other.id_;
            other.scheduler_ = nullptr;
        }
        return *this;
    }
    ScheduledTask(const ScheduledTask&) = delete;
    ScheduledTask& operator=(const ScheduledTask&) = delete;

    void cancel() {
        if (scheduler_) scheduler_->cancel(id_);
        scheduler_ = nullptr;
    }
    // Forgets the task without cancelling it: for a one-shot task from inside its own work.
    void release() { scheduler_ = nullptr; }
    [[nodiscard]] bool holds() const { return scheduler_ != nullptr; }

private:
    Scheduler* scheduler_ = nullptr;
    Scheduler::TaskID id_ = 0;
};

} // namespace lumaro
