#pragma once

#include "LumaroCore/Common/Date.h"
#include "LumaroCore/Watching/FileEvent.h"
#include "LumaroCore/Watching/WatchResume.h"
#include "LumaroCore/Watching/WatchScope.h"
#include "Platform/System/EventStream.h"
#include "Platform/System/SerialQueue.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

// Turns the file-system event stream into batches of `FileEvent`s for the model. One stream covers the
// home folder (less the exclusions) and the watched folders outside it; the scope decides which file
// events pass. The owner replaces a watcher rather than restarting it.
class Watcher final {
public:
    // Called on the watcher's queue "lumaro.watcher", one batch at a time, never on the caller's thread.
    // It must not wait for the thread that stops the watcher.
    using Handler = std::function<void(std::vector<FileEvent>)>;
    // Lines of the stream for the program's log (watch counts, a watch limit reached); any thread.
    using Log = std::function<void(const std::string&)>;

    // A stopped watcher. Of more than eight exclusions only the first eight are used. Without a scope
    // every file event passes.
    Watcher(std::vector<std::string> roots, std::vector<std::string> excluded,
            std::shared_ptr<WatchScope> scope, std::optional<std::uint64_t> since, Handler handler,
            Log log = {});
    ~Watcher(); // stops
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    // Starts the stream; does nothing while it runs or once stopped. When the system refuses a stream
    // the watcher stays without one and answers the system's error number: EMFILE when the user has
    // no inotify instance left, ENOSPC when a watched folder could get no watch.
    [[nodiscard]] std::optional<int> start();
    // Stops for good: no batch is handed over once this returns, and the queue's thread is joined.
    void stop();

    // Where the stream stands, for replaying from there on the next run; nothing while stopped.
    [[nodiscard]] std::optional<WatchResume> resumePoint(Date at) const;

    // The roots, in the given order, whose missed events may be replayed from `resume`: none when the
    // event history was lost (our streams keep none), else those still on the same volume.
    [[nodiscard]] static std::vector<std::string> replayable(const WatchResume& resume,
                                                             const std::vector<std::string>& roots);
    // The folders below the home folder that the stream leaves out.
    [[nodiscard]] static std::vector<std::string> defaultExclusions(const std::string& home);
    // The canonical home folder, then the canonical watched folders outside it, sorted, once each.
    [[nodiscard]] static std::vector<std::string> roots(const std::string& home,
                                                        const std::vector<std::string>& watched);
    // Path → UUID of the volume holding it; paths that cannot be examined or whose volume has no UUID
    // are left out.
    [[nodiscard]] static std::map<std::string, std::string> volumes(const std::vector<std::string>& paths);

private:
    void receive(const std::vector<sys::EventStream::Event>& events);

    std::unique_ptr<sys::EventStream> stream_;
    std::vector<std::string> roots_;
    std::vector<std::string> excluded_;
    std::shared_ptr<WatchScope> scope_;
    Handler handler_;
    std::optional<std::uint64_t> since_;
    std::uint64_t startID_ = 0;
    std::map<std::string, std::string> volumes_;
    sys::SerialQueue queue_{"lumaro.watcher"};
    Log log_;
    bool stopped_ = false;
};

} // namespace lumaro
