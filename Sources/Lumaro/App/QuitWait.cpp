#include "Lumaro/App/QuitWait.h"

#include "LumaroUI/Model/AppModel.h"

namespace lumaro {

QuitWait::Setup QuitWait::onModel(AppModel& model, Setup setup) {
    // Undos and moves the board no longer shows count too: each ends in the saved history.
    setup.moving = [&model] { return static_cast<std::int64_t>(model.runner().count()); };
    // A stopped copy takes its temporary away and leaves the file where it was.
    setup.stopMoves = [&model] { model.runner().cancelAll(); };
    return setup;
}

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
