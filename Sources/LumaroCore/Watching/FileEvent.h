#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace lumaro {

// One change the watcher reports to the model. Never stored.
struct FileEvent {
    // The file's full path as the stream reported it; empty for the end of a replay; the first stream
    // root (or "/") for a rescan request.
    std::string path;
    bool renamed = false;     // moved into, out of or within a folder, or given another name
    bool rescan = false;      // events were lost: the receiver must look for itself
    bool created = false;     // the item was created
    bool historyDone = false; // the replay of past events has caught up with the present
    bool written = false;     // its contents were written to
    bool closed = false;      // a writer closed it after writing: with no other writer, it is whole

    bool operator==(const FileEvent&) const = default;
};

} // namespace lumaro

template <>
struct std::hash<lumaro::FileEvent> {
    size_t operator()(const lumaro::FileEvent& event) const noexcept {
        const size_t bits = (event.renamed ? 1u : 0u) | (event.rescan ? 2u : 0u) | (event.created ? 4u : 0u) |
                            (event.historyDone ? 8u : 0u) | (event.written ? 16u : 0u) |
                            (event.closed ? 32u : 0u);
        return std::hash<std::string>{}(event.path) * 31 + bits;
    }
};
