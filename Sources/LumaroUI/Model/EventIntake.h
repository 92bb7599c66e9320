#pragma once

#include "LumaroCore/Watching/FileEvent.h"
#include "LumaroUI/Model/Seams/Mailbox.h"
#include "LumaroUI/Model/Seams/Scheduler.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace lumaro {

// The watcher's batches of events on their way into the model, worked through a few hundred a turn
// of the main loop so that ten thousand files landing at once never hold it long. Batches keep their
// order; within one, only the first event of a path is handed on, and the later ones only for what
// they say about the file's writer. Main thread, but for `sink()`.
class EventIntake final {
public:
    // Events handled in one turn of the main loop, and how long a turn may take at most (for slow
    // disks and network folders).
    static constexpr std::size_t eventsPerTurn = 250;
    static constexpr auto turnBudget = std::chrono::milliseconds(10);

    struct Hooks {
        // A batch begins: all of its events as reported, before any is handed on.
        std::function<void(const std::vector<FileEvent>& events)> begin;
        // The first event of a path (neither a rescan nor the end of a replay). Answers whether the
        // file there follows its writer from now on.
        std::function<bool(const FileEvent& event)> event;
        // A later event of a followed path told that its writer wrote (true) or was done (false).
        std::function<void(const std::string& path, bool writing)> writer;
        // Every event of the batch was handed on; `historyDone` when one of them ended a replay.
        std::function<void(bool historyDone)> end;
    };

    EventIntake(Scheduler& scheduler, std::shared_ptr<Mailbox> mailbox, Hooks hooks);
    EventIntake(const EventIntake&) = delete;
    EventIntake& operator=(const EventIntake&) = delete;

    // One batch, in the order reported. Worked through now unless an earlier one is still under way.
    void take(std::vector<FileEvent> events);
    // For the watcher's own thread: each batch goes straight to the owner's thread through its
    // mailbox, and is dropped once the owner is gone.
    [[nodiscard]] std::function<void(std::vector<FileEvent>)> sink();

    // Whether the event's file is written to (true), done with (false) or neither.
    [[nodiscard]] static std::optional<bool> writing(const FileEvent& event);

private:
    struct Batch {
        std::vector<FileEvent> events;
        std::size_t next = 0;
        bool historyDone = false;
        // Paths handed on so far; true when the file there follows its writer.
        std::unordered_map<std::string, bool> seen;
    };
    void drain();

    Scheduler& scheduler_;
    std::shared_ptr<Mailbox> mailbox_;
    Hooks hooks_;
    std::deque<std::vector<FileEvent>> queued_;
    std::optional<Batch> active_;
    ScheduledTask next_;
    bool draining_ = false;
};

} // namespace lumaro
