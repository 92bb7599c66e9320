#include "Lumaro/App/QuietRelease.h"

#include "LumaroUI/Model/AppModel.h"
#include <utility>

namespace lumaro {

QuietRelease::QuietRelease(AppModel& model, Scheduler& scheduler, Heap heap, QObject* parent)
    : QObject(parent), scheduler_(scheduler), heap_(std::move(heap)) {
    for (auto signal : {&AppModel::stateChanged, &AppModel::departuresChanged, &AppModel::tagIDsChanged,
                        &AppModel::boardOpenChanged, &AppModel::alertsChanged})
        connect(&model, signal, this, [this] { busy(); });
    // Starting up is a busy spell of its own.
    busy();
}

void QuietRelease::stop() {
    stopped_ = true;
    task_.cancel();
}

void QuietRelease::busy() {
    ++changes_;
    // One timer for the whole spell: a drop of thousands of files must not restart it thousands of times.
    if (stopped_ || task_.holds()) return;
    changes_ = 0;
    task_ = ScheduledTask(scheduler_, scheduler_.after(spell, [this] {
                              task_.release();
                              const int changes = std::exchange(changes_, 0);
                              if (changes <= calmChanges && heap_.heldFree() >= worthIt) heap_.handBack();
                              // While anything goes on, more may be freed: look again after the next spell.
                              if (changes > 0) busy();
                          }));
}

} // namespace lumaro
