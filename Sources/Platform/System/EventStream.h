#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumaro::sys {

// A running stream of file-system events below a set of root folders. Each event is a path and the
// flag bits below, which say what happened to it and what it is; one event may carry several.
// Destroying a stream stops it: once the destructor returns, `Options::deliver` is not called again.
class EventStream {
public:
    // Flag bits of one event.
    enum Flag : std::uint32_t {
        mustScanSubDirs = 0x01, // events below the path were lost
        userDropped = 0x02,     // our reader fell behind and the kernel's queue overflowed
        kernelDropped = 0x04,
        historyDone = 0x10, // the replay of past events has caught up
        rootChanged = 0x20, // a root was deleted, moved or unmounted, or came back
        itemCreated = 0x100,
        itemRemoved = 0x200,
        itemRenamed = 0x800, // moved into, out of or within a folder, or renamed
        itemModified = 0x1000,
        itemXattrMod = 0x8000, // attributes changed: permissions, times, extended attributes
        itemIsFile = 0x10000,  // a regular file
        itemIsDir = 0x20000,
        itemIsSymlink = 0x40000,
        // A writer closed the item after writing to it; a bit of our own, past the other platform's.
        itemClosedWrite = 0x1000000,
    };

    struct Event {
        std::string path; // empty for a history-done event
        std::uint32_t flags = 0;
        std::uint64_t id = 0;

        bool operator==(const Event&) const = default;
    };

    struct Options {
        std::vector<std::string> roots; // canonical folder paths
        // Folders left out with everything below them.
        std::vector<std::string> excluded;
        // Folders whose every change is reported; they are armed before the stream is handed back.
        // Elsewhere only items moved in or out and new folders are reported (what reveals a file moved
        // by hand), unless `reportEverywhere`.
        std::vector<std::string> watched;
        bool reportEverywhere = false;
        // Replay from this event id. Answered, when the history is gone, by a rescan of each root and
        // the end of the replay in the first delivery.
        std::optional<std::uint64_t> since;
        // The first event after a quiet spell of this length goes out at once, the rest in batches.
        std::chrono::milliseconds latency{400};
        // Called on the stream's own thread with one batch at a time, never with an empty one.
        std::function<void(std::vector<Event>)> deliver;
        // Lines for the program's log: how many folders are watched, a watch limit reached.
        std::function<void(const std::string&)> log;
    };

    // What `latestEventId` answers before anything was delivered.
    static constexpr std::uint64_t noEvent = ~std::uint64_t{0};

    virtual ~EventStream() = default;

    // The id of the last event handed to `deliver`, or `noEvent`.
    [[nodiscard]] virtual std::uint64_t latestEventId() const = 0;
};

} // namespace lumaro::sys
