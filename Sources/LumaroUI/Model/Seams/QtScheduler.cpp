/*
 * Keeps a QTimer for each live task in a map, and the map decides whether a task still exists.
 * Cancelling takes the entry out, as does a one-shot when it fires, and a timeout that finds no
 * entry does nothing.
 */
#include "LumaroUI/Model/Seams/QtScheduler.h"

#include <QTimer>
#include <algorithm>
#include <climits>

namespace lumaro {

QtScheduler::QtScheduler(QObject* parent) : QObject(parent) {}

QtScheduler::~QtScheduler() = default; // the timers are children

Scheduler::TaskID QtScheduler::after(Duration delay, std::function<void()> work) {
    return start(delay, true, std::move(work));
}

Scheduler::TaskID QtScheduler::repeat(Duration interval, std::function<void()> work) {
    return start(interval, false, std::move(work));
}

Scheduler::TaskID QtScheduler::start(Duration delay, bool once, std::function<void()> work) {
    // Ids count up and are not reused, so a stale one cannot cancel a later task.
    const TaskID id = next_++;
    auto* timer = new QTimer(this);
    timer->setSingleShot(once);
    timer->setTimerType(Qt::PreciseTimer);
    // Rounded up: a task never runs before its time.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, Duration::zero())).count();
    timer->setInterval(static_cast<int>(std::min<long long>(ms, INT_MAX)));
    connect(timer, &QTimer::timeout, this, [this, id, once, work = std::move(work)] {
        if (!timers_.contains(id)) return;
        if (!once) {
            // A copy: the work may cancel its own task, which destroys this closure.
            const auto run = work;
            run();
            return;
        }
        QTimer* done = timers_[id];
        // Removed before the work runs, so cancelling this id from inside it does nothing.
        timers_.erase(id);
        const auto run = work;
        done->deleteLater();
        run();
    });
    timers_[id] = timer;
    timer->start();
    return id;
}

void QtScheduler::cancel(TaskID id) {
    const auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->stop();
    // Deferred, because the work may cancel its task during this timer's own timeout.
    it->second->deleteLater();
    timers_.erase(it);
}

} // namespace lumaro
