/*
 * Keeps one repeating task alive while the model lists inaccessible folders, deciding again on
 * each change of that list.
 */
#include "Lumaro/App/AccessRecheck.h"

#include "LumaroUI/Model/AppModel.h"

namespace lumaro {

AccessRecheck::AccessRecheck(AppModel& model, Scheduler& scheduler, std::function<void()> check,
                             QObject* parent)
    : QObject(parent), model_(model), scheduler_(scheduler), check_(std::move(check)) {
    connect(&model_, &AppModel::inaccessibleChanged, this, [this] { follow(); });
    // The signal reports only later changes, so folders already inaccessible at construction need
    // this direct call.
    follow();
}

void AccessRecheck::follow() {
    if (model_.inaccessible().empty()) {
        task_.cancel();
    } else if (!task_.holds()) {
        task_ = ScheduledTask(scheduler_, scheduler_.repeat(interval, [this] {
                                  if (check_) check_();
                              }));
    }
}

} // namespace lumaro
