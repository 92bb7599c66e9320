#pragma once

#include "LumaroUI/Model/Seams/Scheduler.h"

#include <QObject>
#include <chrono>
#include <cstddef>
#include <functional>

namespace lumaro {

class AppModel;

// A tray app runs for weeks: after a busy spell (a drop of files, a run of menu rebuilds) the allocator
// keeps the memory that spell freed. Once a whole `spell` passes calm (a few changes at most, as when
// tags follow one another), and only if enough is kept to matter, that memory goes back to the system:
// within two spells of a burst's end. Never in the midst of a burst, and never once the quit has begun.
class QuietRelease final : public QObject {
    Q_OBJECT

public:
    static constexpr Duration spell = std::chrono::seconds(5);
    static constexpr int calmChanges = 20;
    static constexpr std::size_t worthIt = std::size_t{2} << 20;

    struct Heap {
        std::function<std::size_t()> heldFree;
        std::function<void()> handBack;
    };

    QuietRelease(AppModel& model, Scheduler& scheduler, Heap heap, QObject* parent = nullptr);

    // The quit has begun: nothing more is handed back.
    void stop();

private:
    void busy();

    Scheduler& scheduler_;
    Heap heap_;
    ScheduledTask task_;
    int changes_ = 0;
    bool stopped_ = false;
};

} // namespace lumaro
