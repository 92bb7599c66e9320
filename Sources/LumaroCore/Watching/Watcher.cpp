/*
 * Opens an event stream over a set of roots and turns its raw events into FileEvent batches for
 * one handler. start() opens the stream, whose callback posts each delivery to queue_; there
 * receive() filters and translates it. stop() ends that path for good. resumePoint() records the
 * stream's position with the volume of each root, and replayable() later tells for which roots
 * that position still holds.
 */
#include "LumaroCore/Watching/Watcher.h"

#include "LumaroCore/Facts/Paths.h"
#include "Platform/System/EventService.h"
#include "Platform/System/VolumeIdentity.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

namespace lumaro {
namespace {

using Stream = sys::EventStream;

constexpr std::uint32_t kRescanFlags =
    Stream::mustScanSubDirs | Stream::userDropped | Stream::kernelDropped | Stream::rootChanged;
constexpr std::uint32_t kChangeFlags = Stream::itemCreated | Stream::itemRemoved | Stream::itemRenamed |
                                       Stream::itemModified | Stream::itemXattrMod | Stream::itemClosedWrite;
constexpr std::size_t kMaxExclusions = 8;
constexpr std::array<std::string_view, 8> kExcludedNames{"Library", ".Trash", "Applications", ".cache",
                                                         ".npm",    ".cargo", "go",           ".local"};

// A hidden file, or one anywhere below a hidden folder.
bool isHidden(std::string_view path) {
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view component = path.substr(start, end - start);
        // In "/a/.git/config" the component ".git" settles it. The empty component before the
        // leading slash is skipped.
        if (!component.empty() && component.front() == '.' && component != "..") return true;
        start = end + 1;
    }
    return false;
}

} // namespace

Watcher::Watcher(std::vector<std::string> roots, std::vector<std::string> excluded,
                 std::shared_ptr<WatchScope> scope, std::optional<std::uint64_t> since, Handler handler,
                 Log log)
    : roots_(std::move(roots)), excluded_(std::move(excluded)), scope_(std::move(scope)),
      handler_(std::move(handler)), since_(since), log_(std::move(log)) {
    // Only the first eight are kept, in the caller's order. The default exclusions fill all eight
    // places, so a folder listed after them is dropped.
    if (excluded_.size() > kMaxExclusions) excluded_.resize(kMaxExclusions);
}

Watcher::~Watcher() {
    stop();
}

std::optional<int> Watcher::start() {
    // A second start, or one after stop(), does nothing and gives the same answer as success. A
    // failed start leaves stream_ empty and may be tried again.
    if (stream_ || stopped_) return std::nullopt;
    auto& service = sys::eventService();
    // Noted before the stream opens, so that changes made during the opening come after it.
    // resumePoint() falls back on this id until the stream has an event of its own.
    startID_ = service.currentEventId();
    volumes_ = volumes(roots_);

    Stream::Options options;
    // The stream reports canonical paths, as the scope holds its folders.
    for (const auto& root : roots_)
        options.roots.push_back(Paths::canonical(root));
    for (const auto& folder : excluded_)
        options.excluded.push_back(Paths::canonical(folder));
    if (scope_) options.watched = scope_->watchedFolders();
    options.reportEverywhere = !scope_;
    options.since = since_;
    options.latency = std::chrono::milliseconds(400);
    // Both closures hold a bare `this`, so the stream and the queue must be finished before the
    // members go; the destructor calls stop() for that.
    options.deliver = [this](std::vector<Stream::Event> events) {
        queue_.post([this, events = std::move(events)] { receive(events); });
    };
    options.log = log_;
    stream_ = service.open(std::move(options));
    // Read straight after open(): a call put in between could overwrite errno.
    if (!stream_) return errno;
    return std::nullopt;
}

void Watcher::stop() {
    // The destructor runs this again after an explicit stop(), so each step has to bear repeating.
    stopped_ = true;
    auto stream = std::move(stream_);
    stream.reset(); // its thread is joined: nothing more is posted
    queue_.close(); // batches not yet handed over are dropped
}

std::optional<WatchResume> Watcher::resumePoint(Date at) const {
    if (!stream_) return std::nullopt;
    std::uint64_t id = stream_->latestEventId();
    if (id == Stream::noEvent) id = startID_;
    return WatchResume{id, volumes_, at};
}

std::vector<std::string> Watcher::replayable(const WatchResume& resume,
                                             const std::vector<std::string>& roots) {
    auto& service = sys::eventService();
    // A saved id ahead of the present one, say 900 against 500, cannot belong to the current
    // history, so no root is replayed.
    if (!service.keepsHistory() || service.currentEventId() < resume.eventID) return {};
    const auto current = volumes(roots);
    std::vector<std::string> answer;
    for (const auto& root : roots) {
        const auto now = current.find(root);
        const auto then = resume.volumes.find(root);
        // A root needs an identity both then and now, and the same one. The lookup is by exact
        // path text, so roots must be spelled as they were when saved.
        if (now != current.end() && then != resume.volumes.end() && now->second == then->second)
            answer.push_back(root);
    }
    return answer;
}

std::vector<std::string> Watcher::defaultExclusions(const std::string& home) {
    std::vector<std::string> paths;
    for (const auto name : kExcludedNames)
        paths.push_back(Paths::appending(home, name));
    return paths;
}

std::vector<std::string> Watcher::roots(const std::string& home, const std::vector<std::string>& watched) {
    const std::string canonicalHome = Paths::canonical(home);
    std::vector<std::string> outside;
    for (const auto& folder : watched) {
        std::string canonical = Paths::canonical(folder);
        // Home already covers what lies inside it: with home /home/u, the folders /home/u/Docs and
        // /mnt/x give the roots /home/u and /mnt/x.
        if (!Paths::isSameOrInside(canonical, canonicalHome)) outside.push_back(std::move(canonical));
    }
    std::sort(outside.begin(), outside.end());
    // Removes exact duplicates only, which the sort has made neighbours; a folder nested in
    // another outside folder stays.
    outside.erase(std::unique(outside.begin(), outside.end()), outside.end());
    // Inserted after the sort, so that home comes first whatever the other paths are.
    outside.insert(outside.begin(), canonicalHome);
    return outside;
}

std::map<std::string, std::string> Watcher::volumes(const std::vector<std::string>& paths) {
    std::map<std::string, std::string> found;
    for (const auto& path : paths) {
        // A path whose volume has no readable identity gets no entry, which later keeps it out of
        // replayable().
        if (auto uuid = sys::volumeUUID(path)) found[path] = std::move(*uuid);
    }
    return found;
}

void Watcher::receive(const std::vector<Stream::Event>& events) {
    std::vector<FileEvent> batch;
    bool lost = false;
    for (const auto& event : events) {
        // Tested before the flags below, and kept at its place in the batch, so the receiver can
        // tell the events before it from those after.
        if (event.flags & Stream::historyDone) {
            batch.push_back(FileEvent{.path = {}, .historyDone = true});
            continue;
        }
        if (event.flags & kRescanFlags) {
            // However many loss notices a delivery holds, they become a single rescan request,
            // placed after its file events.
            lost = true;
            continue;
        }
        if (!(event.flags & kChangeFlags) || !(event.flags & Stream::itemIsFile) || event.path.empty())
            continue;
        if (isHidden(event.path)) continue;
        // Removals and attribute changes have no field here: a file that was only removed is
        // passed on with every flag false.
        FileEvent file{.path = event.path,
                       .renamed = (event.flags & Stream::itemRenamed) != 0,
                       .created = (event.flags & Stream::itemCreated) != 0,
                       .written = (event.flags & Stream::itemModified) != 0,
                       .closed = (event.flags & Stream::itemClosedWrite) != 0};
        if (scope_ && !scope_->accepts(file)) continue;
        batch.push_back(std::move(file));
    }
    if (lost) batch.push_back(FileEvent{.path = roots_.empty() ? "/" : roots_.front(), .rescan = true});
    // A delivery filtered down to nothing does not reach the handler.
    if (!batch.empty() && handler_) handler_(std::move(batch));
}

} // namespace lumaro
