#pragma once

#include "LumaroUI/Model/Seams/Scheduler.h"

#include <QObject>
#include <map>

class QTimer;

namespace lumaro {

// The scheduler of a running application: one precise QTimer per task, on the thread that owns it.
class QtScheduler final : public QObject, public Scheduler {
    Q_OBJECT

public:
    explicit QtScheduler(QObject* parent = nullptr);
    ~QtScheduler() override;

    TaskID after(Duration delay, std::function<void()> work) override;
    TaskID repeat(Duration interval, std::function<void()> work) override;
    void cancel(TaskID id) override;

private:
    TaskID start(Duration delay, bool once, std::function<void()> work);

    std::map<TaskID, QTimer*> timers_;
    TaskID next_ = 1;
};

} // namespace lumaro
