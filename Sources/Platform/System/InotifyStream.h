#pragma once

#include "Platform/System/EventBatcher.h"
#include "Platform/System/EventStream.h"
#include "Platform/System/UniqueFd.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>

struct inotify_event;

namespace lumaro::sys {

// The event stream over inotify. One descriptor, read by the stream's own thread "lumaro.events".
// The watched folders and the roots get their watches before `open` returns; the thread then crawls
// the roots in the background, between reads, giving every folder that is neither hidden nor excluded
// a watch for items moved in and out and for new folders, and gives new folders theirs as they appear.
// Watches stop at half the user's max_user_watches, so other programs keep theirs; reaching that, or
// the system refusing more, is logged and the crawl ends there.
// A watched folder replaced under its name (made anew, a link to a folder put in its place, a file
// system mounted over it or taken away) is watched again, through its own folder's events and the
// mount table's, said as a changed root and logged, as is a watched folder that goes.
class InotifyStream final : public EventStream {
public:
    // Nothing, with errno set, when the system gives no inotify descriptor, or no watch (ENOSPC) for
    // one of the watched folders: without those the stream would miss what it is there for.
    [[nodiscard]] static std::unique_ptr<InotifyStream> open(Options options);

    ~InotifyStream() override;
    InotifyStream(const InotifyStream&) = delete;
    InotifyStream& operator=(const InotifyStream&) = delete;

    [[nodiscard]] std::uint64_t latestEventId() const override { return latest_.load(); }

private:
    struct Watch {
        std::map<std::string, int>::iterator path;
        std::uint32_t mask = 0;
        bool listed = false; // its sub-folders were looked at
    };

    InotifyStream(Options options, UniqueFd inotify, UniqueFd wake);

    void run();
    void readEvents();
    void handle(const inotify_event& raw, const std::string& name);
    void folderAppeared(const std::string& path);
    void folderMovedIn(std::uint32_t cookie, const std::string& path);
    void rootLost(const std::string& root);
    void recoverRoots();
    void recheckWatched(const std::string& folder);
    [[nodiscard]] bool insideRoots(const std::string& path) const;
    void crawlSome();
    void crawl(const std::string& folder, std::deque<std::string>& into);
    void deliverDue();
    void report(std::string path, std::uint32_t flags);

    [[nodiscard]] std::uint32_t maskFor(const std::string& path) const;
    [[nodiscard]] bool mayWatch(const std::string& path) const;
    bool addWatch(const std::string& path);
    void forget(int wd, bool unwatch);
    void forgetBelow(const std::string& folder);
    void moveBelow(const std::string& from, const std::string& to);
    void limitReached();

    void startThread();

    Options options_;
    UniqueFd inotify_;
    UniqueFd wake_;
    UniqueFd mounts_; // /proc/self/mountinfo, which signals mounts and unmounts
    std::set<std::string> roots_;
    std::set<std::string> watched_;
    std::set<std::string> lostRoots_;
    std::set<std::string> parents_; // the watched folders' own folders, watched for their replacement
    std::set<std::string> recheck_; // watched folders whose name changed hands: looked at after a read
    std::set<std::string> missing_; // watched folders that have no folder under their name now
    std::map<std::string, int> paths_;
    std::unordered_map<int, Watch> watches_;
    std::unordered_map<std::uint32_t, std::string> movedOut_; // folder moves seen from their old side
    std::deque<std::string> crawl_; // the roots' folders, looked at a slice of time at a time
    std::deque<std::string> fresh_; // folders that appeared meanwhile, looked at before any delivery
    std::size_t limit_ = 0;
    int refusal_ = 0; // the error that kept a watched folder from its watch
    bool limitLogged_ = false;
    bool crawlAnnounced_ = false;
    EventBatcher::Clock::time_point crawlStarted_{};
    EventBatcher batcher_;
    std::atomic<std::uint64_t> latest_{noEvent};
    std::thread thread_;
};

} // namespace lumaro::sys
