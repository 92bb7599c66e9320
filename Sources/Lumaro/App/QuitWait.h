#pragma once

#include "LumaroUI/Model/Seams/Scheduler.h"

#include <cstdint>
#include <functional>

namespace lumaro {

class AppModel;

// A quit that lets running moves finish: it goes ahead as soon as no move runs, and at the latest
// after `mostWaits` waits of `wait` each, even while one still runs: those are stopped first, since a
// copy left to finish after the model is gone would move the file with no record of the move. It is
// never called off.
class QuitWait final {
public:
    static constexpr int mostWaits = 600;
    static constexpr Duration wait = std::chrono::milliseconds(100);

    struct Setup {
        Scheduler& scheduler;
        std::function<std::int64_t()> moving;
        std::function<void(std::int64_t count)> waiting; // told once, when a quit has to wait
        std::function<void()> stopMoves;                 // once, when the waits run out first
        std::function<void()> quit;
    };

    explicit QuitWait(Setup setup) : setup_(std::move(setup)) {}
    // `setup` waiting on the model's running moves, and stopping them when the waits run out.
    [[nodiscard]] static Setup onModel(AppModel& model, Setup setup);

    // Quits now, or once the moves have finished. A second request while waiting changes nothing.
    void request();
    [[nodiscard]] bool isWaiting() const { return task_.holds(); }
    [[nodiscard]] int waits() const { return waits_; }

private:
    void pass();

    Setup setup_;
    ScheduledTask task_;
    int waits_ = 0;
    bool requested_ = false;
};

} // namespace lumaro
