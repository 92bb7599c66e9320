#pragma once

#include "LumaroUI/Model/Seams/Scheduler.h"

#include <QObject>
#include <chrono>
#include <functional>

namespace lumaro {

class AppModel;

// While a watched folder cannot be read, looks again once a minute: the banner and the tray learn that
// it can be read again (or that another cannot) without waiting for a window to open.
class AccessRecheck final : public QObject {
    Q_OBJECT

public:
    static constexpr Duration interval = std::chrono::minutes(1);

    // `check` looks at every watched folder again (the model's access check, outside the demonstration).
    AccessRecheck(AppModel& model, Scheduler& scheduler, std::function<void()> check, QObject* parent = nullptr);

    [[nodiscard]] bool isWaiting() const { return task_.holds(); }

private:
    void follow();

    AppModel& model_;
    Scheduler& scheduler_;
    std::function<void()> check_;
    ScheduledTask task_;
};

} // namespace lumaro
