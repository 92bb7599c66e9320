#include "Lumaro/App/QuitWait.h"

namespace lumaro {

void QuitWait::request() {
    if (requested_) return;
    requested_ = true;
    const std::int64_t moving = setup_.moving();
    if (moving <= 0) {
        setup_.quit();
        return;
    }
    if (setup_.waiting) setup_.waiting(moving);
    pass();
}

void QuitWait::pass() {
    task_.release();
    if (waits_ < mostWaits && setup_.moving() > 0) {
        ++waits_;
        task_ = ScheduledTask(setup_.scheduler, setup_.scheduler.after(wait, [this] { pass(); }));
        return;
    }
    if (setup_.moving() > 0 && setup_.stopMoves) setup_.stopMoves();
    setup_.quit();
}

} // namespace lumaro
