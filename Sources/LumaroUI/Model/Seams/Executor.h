#pragma once

#include <cstdint>
#include <functional>

namespace lumaro {

// How urgent background work is: `utility` is work the user does not wait for (folder scans, text
// reading) and runs niced; `userInitiated` is work the user just asked for (a copy to another drive).
enum class WorkPriority : std::uint8_t { utility, userInitiated };

// Runs work off the main thread. The work must not touch the model: it hands its result back through
// the model's mailbox.
class Executor {
public:
    virtual ~Executor() = default;
    virtual void run(WorkPriority priority, std::function<void()> work) = 0;
};

} // namespace lumaro
