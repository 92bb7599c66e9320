#include "Lumaro/App/QuitWait.h"

#include "LumaroUI/Model/AppModel.h"

namespace lumaro {

QuitWait::Setup QuitWait::onModel(AppModel& model, Setup setup) {
    setup.moving = [&model] { return model.movingCount(); };
    setup.stopMoves = [&model] {
        // A stopped copy takes its temporary away and leaves the file where it was.
        std::vector<std::uint64_t> moving;
        for (const Departure& d : model.departures())
            if (d.status == Departure::Status::moving) moving.push_back(d.id());
        for (const std::uint64_t id : moving)
            model.cancelMove(id);
    };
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
