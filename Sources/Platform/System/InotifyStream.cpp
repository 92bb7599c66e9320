#include "Platform/System/InotifyStream.h"

#include "Platform/System/CurrentThread.h"
#include "Platform/System/EventIds.h"
#include "Platform/System/FileContents.h"
#include "Platform/System/FileReading.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/Sys.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <iomanip>
#include <pthread.h>
#include <sstream>
#include <sys/eventfd.h>
#include <sys/inotify.h>

namespace lumaro::sys {
namespace {

using Clock = EventBatcher::Clock;

// Outside the watched folders only what reveals a file moved by hand matters: items moved in or out,
// and new folders, which get watches of their own.
constexpr std::uint32_t kCrawlMask =
    IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;
// In the watched folders also writes and closes after writing: a file settles only once no writer holds
// it open.
constexpr std::uint32_t kFullMask = kCrawlMask | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB;
constexpr std::uint32_t kRootMask = IN_DELETE_SELF | IN_MOVE_SELF;

// Time the crawl may take between two looks at the descriptor, so events keep flowing while it runs.
constexpr auto kCrawlSlice = std::chrono::milliseconds(5);

std::string join(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') path.push_back('/');
    path.append(name);
    return path;
}

bool isSameOrBelow(const std::string& path, const std::string& folder) {
    if (path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
    return path.size() == folder.size() || path[folder.size()] == '/' || folder == "/";
}

std::size_t maxUserWatches() {
    if (const auto text = readContents("/proc/sys/fs/inotify/max_user_watches")) {
        try {
            return std::stoul(*text);
        } catch (const std::exception&) {
        }
    }
    return 8192; // the kernel's old fixed default
}

} // namespace

std::unique_ptr<InotifyStream> InotifyStream::open(Options options) {
    UniqueFd inotify(calls().inotifyInit1(IN_NONBLOCK));
    if (!inotify) return nullptr;
    UniqueFd wake(calls().eventfd(0, EFD_NONBLOCK));
    if (!wake) return nullptr;
    std::unique_ptr<InotifyStream> stream(
        new InotifyStream(std::move(options), std::move(inotify), std::move(wake)));
    if (stream->refusal_ != 0) {
        const int error = stream->refusal_;
        stream.reset();
        errno = error;
        return nullptr;
    }
    stream->startThread();
    return stream;
}

InotifyStream::InotifyStream(Options options, UniqueFd inotify, UniqueFd wake)
    : options_(std::move(options)), inotify_(std::move(inotify)), wake_(std::move(wake)),
      mounts_(calls().open("/proc/self/mountinfo", O_RDONLY, 0)),
      roots_(options_.roots.begin(), options_.roots.end()),
      watched_(options_.watched.begin(), options_.watched.end()), batcher_(options_.latency) {
    limit_ = std::max<std::size_t>(1, maxUserWatches() / 2);
    for (const auto& folder : options_.watched) {
        if (mayWatch(folder) && !addWatch(folder) && (errno == ENOSPC || errno == ENOMEM)) {
            refusal_ = ENOSPC;
            return;
        }
    }
    for (const auto& root : options_.roots) {
        if (!paths_.count(root) && !addWatch(root)) {
            lostRoots_.insert(root);
            continue;
        }
        crawl_.push_back(root);
    }
    crawlStarted_ = Clock::now();
    if (options_.since) {
        // Nothing of past runs is kept: the receiver has to look at everything itself.
        for (const auto& root : options_.roots)
            report(root, mustScanSubDirs);
        report("", historyDone);
    }
}

void InotifyStream::startThread() {
    thread_ = std::thread([this] {
        CurrentThread::setName("lumaro.events");
        run();
    });
}

InotifyStream::~InotifyStream() {
    const std::uint64_t one = 1;
    (void)calls().write(wake_.get(), &one, sizeof one);
    if (thread_.joinable()) thread_.join();
}

void InotifyStream::run() {
    for (;;) {
        int timeout = -1;
        if (!crawl_.empty() || !fresh_.empty()) {
            timeout = 0;
        } else if (const auto due = batcher_.deadline()) {
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now());
            timeout = static_cast<int>(std::max<std::int64_t>(0, wait.count()));
        }
        std::array<pollfd, 3> fds{
            {{inotify_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}, {mounts_.get(), POLLPRI, 0}}};
        if (calls().poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR) continue;
            if (options_.log)
                options_.log(std::string("event stream: stopped, poll failed: ") + std::strerror(errno));
            return;
        }
        if (fds[1].revents) return;
        if (fds[0].revents & POLLIN) readEvents();
        if (fds[2].revents & (POLLPRI | POLLERR)) recoverRoots();
        // New folders are watched, with all they hold, before their own event goes out: whoever sees
        // that a folder appeared can count on changes inside it being reported.
        while (!fresh_.empty()) {
            const std::string folder = std::move(fresh_.front());
            fresh_.pop_front();
            crawl(folder, fresh_);
        }
        deliverDue();
        crawlSome();
    }
}

void InotifyStream::readEvents() {
    alignas(inotify_event) std::array<char, 64 * 1024> buffer;
    // A bounded number of reads, so a flood cannot hold back deliveries and the crawl for long.
    for (int round = 0; round < 16; ++round) {
        const ssize_t got = calls().read(inotify_.get(), buffer.data(), buffer.size());
        if (got <= 0) return;
        for (size_t at = 0; at + sizeof(inotify_event) <= static_cast<size_t>(got);) {
            inotify_event raw{};
            std::memcpy(&raw, buffer.data() + at, sizeof raw);
            const char* name = buffer.data() + at + sizeof raw;
            handle(raw, std::string(name, ::strnlen(name, raw.len)));
            at += sizeof raw + raw.len;
        }
        // The two sides of a move come together; a folder whose new side did not come went somewhere
        // we do not watch.
        for (const auto& [cookie, folder] : movedOut_)
            forgetBelow(folder);
        movedOut_.clear();
    }
}

void InotifyStream::handle(const inotify_event& raw, const std::string& name) {
    if (raw.mask & IN_Q_OVERFLOW) {
        report(options_.roots.empty() ? "/" : options_.roots.front(), userDropped);
        // New and moved folders may be among what was lost: look at every folder again.
        for (auto& [wd, watch] : watches_)
            watch.listed = false;
        for (const auto& root : options_.roots) {
            if (!lostRoots_.count(root)) crawl_.push_back(root);
        }
        crawlAnnounced_ = false;
        crawlStarted_ = Clock::now();
        return;
    }
    const auto found = watches_.find(raw.wd);
    if (found == watches_.end()) return;
    if (raw.mask & IN_IGNORED) {
        forget(raw.wd, false);
        return;
    }
    const std::string folder = found->second.path->first;
    const bool full = found->second.mask & IN_DELETE;
    if (raw.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
        if (roots_.count(folder)) rootLost(folder);
        return;
    }
    if (name.empty()) return;
    const std::string path = join(folder, name);

    std::uint32_t flags = 0;
    if (raw.mask & IN_CREATE) flags |= itemCreated;
    if (raw.mask & IN_DELETE) flags |= itemRemoved;
    if (raw.mask & (IN_MOVED_FROM | IN_MOVED_TO)) flags |= itemRenamed;
    if (raw.mask & IN_MODIFY) flags |= itemModified;
    if (raw.mask & IN_CLOSE_WRITE) flags |= itemClosedWrite;
    if (raw.mask & IN_ATTRIB) flags |= itemXattrMod;
    if (raw.mask & IN_ISDIR) {
        flags |= itemIsDir;
        if (raw.mask & IN_CREATE) folderAppeared(path);
        if (raw.mask & IN_MOVED_FROM) movedOut_[raw.cookie] = path;
        if (raw.mask & IN_MOVED_TO) folderMovedIn(raw.cookie, path);
    } else {
        if ((raw.mask & IN_CREATE) && !full) return;
        if (raw.mask & (IN_DELETE | IN_MOVED_FROM)) {
            flags |= itemIsFile;
        } else {
            const auto item = statPath(path, false);
            if (!item || item->isRegular())
                flags |= itemIsFile; // gone again: it was a file
            else if (item->type == FileStat::Type::symlink)
                flags |= itemIsSymlink;
        }
    }
    report(path, flags);
}

void InotifyStream::folderAppeared(const std::string& path) {
    if (mayWatch(path)) fresh_.push_back(path);
}

void InotifyStream::folderMovedIn(std::uint32_t cookie, const std::string& path) {
    if (const auto from = movedOut_.find(cookie); from != movedOut_.end()) {
        const std::string old = from->second;
        movedOut_.erase(from);
        if (paths_.count(old) && mayWatch(path)) {
            moveBelow(old, path);
            return;
        }
        forgetBelow(old);
    }
    folderAppeared(path);
}

void InotifyStream::rootLost(const std::string& root) {
    report(root, rootChanged);
    forgetBelow(root);
    lostRoots_.insert(root);
}

// A drive that comes back at the same place is watched again, and said so as a changed root, since
// anything may have happened on it meanwhile.
void InotifyStream::recoverRoots() {
    for (auto it = lostRoots_.begin(); it != lostRoots_.end();) {
        const auto item = statPath(*it, true);
        if (!item || !item->isDirectory() || !addWatch(*it)) {
            ++it;
            continue;
        }
        fresh_.push_back(*it);
        report(*it, rootChanged);
        it = lostRoots_.erase(it);
    }
}

void InotifyStream::crawlSome() {
    if (crawl_.empty()) return;
    const auto until = Clock::now() + kCrawlSlice;
    while (!crawl_.empty() && Clock::now() < until) {
        const std::string folder = std::move(crawl_.front());
        crawl_.pop_front();
        crawl(folder, crawl_);
    }
    if (crawl_.empty() && !crawlAnnounced_) {
        crawlAnnounced_ = true;
        if (options_.log) {
            const std::chrono::duration<double> took = Clock::now() - crawlStarted_;
            std::ostringstream line;
            line << "event stream: watching " << watches_.size() << " folders (crawled in " << std::fixed
                 << std::setprecision(2) << took.count() << " s)";
            options_.log(line.str());
        }
    }
}

void InotifyStream::crawl(const std::string& folder, std::deque<std::string>& into) {
    auto known = paths_.find(folder);
    if (known == paths_.end()) {
        if (!addWatch(folder)) return;
        known = paths_.find(folder);
    }
    Watch& watch = watches_.at(known->second);
    if (watch.listed) return;
    watch.listed = true;
    // The watch comes first: a folder made while this one is listed is then seen one way or the other.
    UniqueFd dir(calls().open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0));
    if (!dir) return;
    const auto entries = readDirectory(dir.get());
    if (!entries) return;
    for (const auto& entry : *entries) {
        if (entry.name.front() == '.') continue;
        std::string child = join(folder, entry.name);
        bool isDir = entry.type == DT_DIR;
        if (entry.type == DT_UNKNOWN) {
            const auto item = statPath(child, false);
            isDir = item && item->isDirectory();
        }
        if (isDir && mayWatch(child)) into.push_back(std::move(child));
    }
}

void InotifyStream::deliverDue() {
    auto batch = batcher_.take(Clock::now());
    if (batch.empty()) return;
    latest_ = batch.back().id;
    if (options_.deliver) options_.deliver(std::move(batch));
}

void InotifyStream::report(std::string path, std::uint32_t flags) {
    batcher_.add({std::move(path), flags, nextEventId()}, Clock::now());
}

std::uint32_t InotifyStream::maskFor(const std::string& path) const {
    std::uint32_t mask = options_.reportEverywhere || watched_.count(path) ? kFullMask : kCrawlMask;
    if (roots_.count(path)) mask |= kRootMask;
    return mask;
}

bool InotifyStream::mayWatch(const std::string& path) const {
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash + 1 < path.size() && path[slash + 1] == '.' &&
        !roots_.count(path) && !watched_.count(path))
        return false;
    for (const auto& excluded : options_.excluded) {
        if (isSameOrBelow(path, excluded)) return false;
    }
    return true;
}

bool InotifyStream::addWatch(const std::string& path) {
    if (watches_.size() >= limit_) {
        limitReached();
        errno = ENOSPC;
        return false;
    }
    const std::uint32_t mask = maskFor(path);
    const int wd = calls().inotifyAddWatch(inotify_.get(), path.c_str(), mask);
    if (wd < 0) {
        const int error = errno;
        if (error == ENOSPC || error == ENOMEM) limitReached();
        errno = error;
        return false;
    }
    if (const auto same = watches_.find(wd); same != watches_.end()) {
        if (same->second.path->first == path) {
            same->second.mask = mask;
            return true;
        }
        // The folder moved without our seeing both sides of the move: it lives here now.
        paths_.erase(same->second.path);
        watches_.erase(same);
    }
    if (const auto taken = paths_.find(path); taken != paths_.end()) forget(taken->second, true);
    const auto at = paths_.emplace(path, wd).first;
    watches_[wd] = Watch{at, mask, false};
    return true;
}

void InotifyStream::forget(int wd, bool unwatch) {
    const auto found = watches_.find(wd);
    if (found == watches_.end()) return;
    if (unwatch) (void)calls().inotifyRmWatch(inotify_.get(), wd);
    paths_.erase(found->second.path);
    watches_.erase(found);
}

// The folder and everything below it: the exact path, then the range of "folder/…" (other names that
// begin with the folder's, such as "folder-2", sort between the two).
void InotifyStream::forgetBelow(const std::string& folder) {
    std::vector<int> gone;
    if (const auto exact = paths_.find(folder); exact != paths_.end()) gone.push_back(exact->second);
    const std::string prefix = join(folder, "");
    for (auto it = paths_.lower_bound(prefix); it != paths_.end() && it->first.starts_with(prefix); ++it)
        gone.push_back(it->second);
    for (const int wd : gone)
        forget(wd, true);
    for (auto* queue : {&crawl_, &fresh_})
        std::erase_if(*queue, [&](const std::string& item) { return isSameOrBelow(item, folder); });
}

void InotifyStream::moveBelow(const std::string& from, const std::string& to) {
    std::vector<std::pair<std::string, int>> moved;
    if (const auto exact = paths_.find(from); exact != paths_.end()) moved.emplace_back(*exact);
    const std::string prefix = join(from, "");
    for (auto it = paths_.lower_bound(prefix); it != paths_.end() && it->first.starts_with(prefix); ++it)
        moved.emplace_back(*it);
    for (const auto& [path, wd] : moved)
        paths_.erase(path);
    for (const auto& [path, wd] : moved) {
        std::string now = to + path.substr(from.size());
        if (const auto taken = paths_.find(now); taken != paths_.end()) forget(taken->second, true);
        Watch& watch = watches_.at(wd);
        watch.path = paths_.emplace(now, wd).first;
        // A folder that lands where a watched folder belongs reports everything from now on, and one
        // that leaves that place stops doing so.
        const std::uint32_t mask = maskFor(now);
        if (mask != watch.mask && calls().inotifyAddWatch(inotify_.get(), now.c_str(), mask) == wd)
            watch.mask = mask;
    }
    for (auto* queue : {&crawl_, &fresh_}) {
        for (auto& item : *queue) {
            if (isSameOrBelow(item, from)) item = to + item.substr(from.size());
        }
    }
}

void InotifyStream::limitReached() {
    crawl_.clear();
    fresh_.clear();
    if (limitLogged_) return;
    limitLogged_ = true;
    if (options_.log) {
        options_.log("event stream: watch limit reached at " + std::to_string(watches_.size()) +
                     " folders (half of max_user_watches, or all the system would give); folders beyond "
                     "them are not watched");
    }
}

} // namespace lumaro::sys
