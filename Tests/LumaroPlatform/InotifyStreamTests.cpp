/*
 * Checks that file system changes reach the stream's callback with the right path and flags, using
 * real files in a temporary home folder. The fixture opens an InotifyStream whose callbacks push
 * events and log lines into inboxes, and the tests make changes and wait on those inboxes. To show
 * that something was not reported, a test first calls drain, which waits for a marker file made
 * last. Watch limits and mount changes are simulated by replacing entries in the system call
 * table, which must be done before the stream is opened.
 */
#include "Platform/System/InotifyStream.h"
#include "Platform/System/Sys.h"
#include "Support/Inbox.h"
#include "Support/TempDir.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

using namespace lumaro;
using namespace lumaro::sys;
using Event = EventStream::Event;

namespace {

// Members are destroyed in reverse order, so the stream goes first, while the inboxes its
// callbacks push into still exist.
class InotifyStreamTest : public ::testing::Test {
protected:
    test::TempDir home;
    test::Inbox<Event> events;
    test::Inbox<std::string> logs;
    std::optional<ScopedCalls> fakes; // outlives the stream, whose thread uses the table
    std::unique_ptr<InotifyStream> stream;

    std::string downloads() const { return home / "Downloads"; }

    // Tests adjust the returned value, for example with more roots, before they hand it to open.
    // Downloads lies below the root and is also listed as watched, which is what makes it report
    // every change.
    EventStream::Options options() {
        EventStream::Options o;
        o.roots = {home.path()};
        o.watched = {downloads()};
        o.excluded = {home / "Library"};
        o.latency = std::chrono::milliseconds(20); // the batching rule has its own test
        return o;
    }

    // Downloads is made first, so that it exists when the stream sets its watch. The callbacks are
    // filled in here and replace whatever the caller put there.
    void open(EventStream::Options o) {
        test::makeFolders(downloads());
        o.deliver = [this](std::vector<Event> batch) {
            for (auto& e : batch)
                events.push(std::move(e));
        };
        o.log = [this](const std::string& line) { logs.push(line); };
        stream = InotifyStream::open(std::move(o));
        ASSERT_TRUE(stream);
    }

    bool logged(const std::string& text) {
        return logs.waitFor([&](const auto& lines) {
            return std::any_of(lines.begin(), lines.end(),
                               [&](const auto& l) { return l.find(text) != std::string::npos; });
        });
    }

    // Looks at a snapshot without waiting, so an expected absence proves something only after
    // drain. The flags must be equal, not merely included.
    static bool has(const std::vector<Event>& seen, const std::string& path, std::uint32_t flags) {
        return std::any_of(seen.begin(), seen.end(),
                           [&](const Event& e) { return e.path == path && e.flags == flags; });
    }

    // Waits until the inbox holds the given number of events with this path and exactly these
    // flags. Earlier events stay in the count, so a repeat of the same event has to be awaited
    // with times set to 2.
    bool arrives(const std::string& path, std::uint32_t flags, size_t times = 1) {
        return events.waitFor([&](const auto& seen) {
            return static_cast<size_t>(std::count_if(seen.begin(), seen.end(), [&](const Event& e) {
                       return e.path == path && e.flags == flags;
                   })) >= times;
        });
    }

    // Events come in order: once a file made now is reported, everything done before it has been too.
    void drain() {
        // Gives each marker its own path. With a reused name, arrives would find the event of an
        // earlier drain and return at once.
        static int n = 0;
        const std::string marker = downloads() + "/marker-" + std::to_string(++n);
        test::writeFile(marker, "");
        ASSERT_TRUE(arrives(marker, EventStream::itemCreated | EventStream::itemIsFile));
    }

    // The added slash limits the match to what lies inside; the folder itself and names that
    // merely begin like it do not count.
    bool anyBelow(const std::string& folder) const {
        const auto seen = events.items();
        return std::any_of(seen.begin(), seen.end(),
                           [&](const Event& e) { return e.path.starts_with(folder + "/"); });
    }

    // A plain rename keeps the same inode and is never turned into a copy, so the stream sees a
    // move and not a new file.
    static void move(const std::string& from, const std::string& to) {
        ASSERT_EQ(std::rename(from.c_str(), to.c_str()), 0) << from << " → " << to;
    }
};

constexpr std::uint32_t kFile = EventStream::itemIsFile;
constexpr std::uint32_t kDir = EventStream::itemIsDir;

} // namespace

TEST_F(InotifyStreamTest, WatchedFolderReportsEveryChangeWithItsFlagsAsSoonAsOpenReturns) {
    open(options());
    const std::string d = downloads();
    // Nothing waits between open and this write, so the watch on Downloads must already be in
    // place when open returns.
    test::writeFile(d + "/a.txt", "x");
    test::makeFolders(d + "/sub");
    ASSERT_EQ(::symlink("a.txt", (d + "/link").c_str()), 0);
    move(d + "/a.txt", d + "/b.txt");
    ASSERT_EQ(::chmod((d + "/b.txt").c_str(), 0600), 0);
    ASSERT_EQ(::unlink((d + "/b.txt").c_str()), 0);

    // The order of arrival is not checked. Creation and writing come as two events, a rename is
    // reported under both the old and the new name, and chmod shows up as itemXattrMod.
    const struct {
        std::string path;
        std::uint32_t flags;
    } expected[] = {
        {d + "/a.txt", EventStream::itemCreated | kFile},
        {d + "/a.txt", EventStream::itemModified | kFile},
        {d + "/sub", EventStream::itemCreated | kDir},
        {d + "/link", EventStream::itemCreated | EventStream::itemIsSymlink},
        {d + "/a.txt", EventStream::itemRenamed | kFile},
        {d + "/b.txt", EventStream::itemRenamed | kFile},
        {d + "/b.txt", EventStream::itemXattrMod | kFile},
        {d + "/b.txt", EventStream::itemRemoved | kFile},
    };
    for (const auto& e : expected)
        EXPECT_TRUE(arrives(e.path, e.flags)) << e.path << " " << std::hex << e.flags;
}

// What tells a download still being written from a finished one: its writes, and the writer's close.
TEST_F(InotifyStreamTest, AWatchedFileReportsItsWritesAndAWritersCloseOnlyOnceItLetsGo) {
    open(options());
    const std::string path = downloads() + "/image.iso";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "half", 4), 4);
    ASSERT_TRUE(arrives(path, EventStream::itemModified | kFile));
    // The write has arrived; after this marker, a close reported too early would be in the inbox
    // as well.
    drain();
    EXPECT_FALSE(has(events.items(), path, EventStream::itemClosedWrite | kFile))
        << "the writer still holds it";
    ASSERT_EQ(::close(fd), 0);
    EXPECT_TRUE(arrives(path, EventStream::itemClosedWrite | kFile));

    // Opened for reading only: no close after writing.
    const int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::close(reader), 0);
    drain();
    EXPECT_TRUE(arrives(path, EventStream::itemClosedWrite | kFile, 1));
    const auto seen = events.items();
    // Tests the one bit instead of the whole set, so a close reported with other flags would count
    // too. The single one allowed is the writer's.
    EXPECT_EQ(std::count_if(
                  seen.begin(), seen.end(),
                  [&](const Event& e) { return e.path == path && (e.flags & EventStream::itemClosedWrite); }),
              1);
}

TEST_F(InotifyStreamTest, CrawlWatchesVisibleFoldersForItemsMovedIn) {
    for (const char* folder : {"Documents/A/B", ".config/sub", "Library/Sub"})
        home.mkdirs(folder);
    home.write("Downloads/report.pdf");
    home.write("Downloads/notes.txt");
    home.write("Downloads/plan.txt");
    open(options());
    // home, Downloads, Documents, A, B: nothing hidden, nothing excluded
    ASSERT_TRUE(logged("watching 5 folders"));

    // Documents is only crawled, not listed as watched: a file made there stays unreported, while
    // one moved in is reported.
    home.write("Documents/A/B/made-here.txt");
    move(home / "Downloads/report.pdf", home / "Documents/A/B/report.pdf");
    move(home / "Downloads/notes.txt", home / ".config/sub/notes.txt");
    move(home / "Downloads/plan.txt", home / "Library/Sub/plan.txt");
    ASSERT_TRUE(arrives(home / "Documents/A/B/report.pdf", EventStream::itemRenamed | kFile));
    // The moves into the hidden and the excluded folder came before this marker, so any report of
    // them would be here by now.
    drain();
    EXPECT_FALSE(has(events.items(), home / "Documents/A/B/made-here.txt", EventStream::itemCreated | kFile));
    EXPECT_FALSE(anyBelow(home / ".config"));
    EXPECT_FALSE(anyBelow(home / "Library"));
}

TEST_F(InotifyStreamTest, FoldersMovedInAroundAndOutAreFollowed) {
    home.mkdirs("Projects");
    home.mkdirs(".staging/New/Deep");
    for (const char* name : {"f1", "f2", "f3"})
        home.write(std::string("Downloads/") + name);
    open(options());
    // These are home, Downloads and Projects. .staging is hidden, so it is not counted, nor is New
    // inside it.
    ASSERT_TRUE(logged("watching 3 folders"));

    // Moved in from a place nobody watches: watched, with what it holds, by the time it is reported.
    move(home / ".staging/New", home / "New");
    ASSERT_TRUE(arrives(home / "New", EventStream::itemRenamed | kDir));
    move(home / "Downloads/f1", home / "New/Deep/f1");
    EXPECT_TRUE(arrives(home / "New/Deep/f1", EventStream::itemRenamed | kFile));

    // Moved within the home folder: what happens inside is reported at the new place.
    move(home / "New", home / "Projects/New2");
    ASSERT_TRUE(arrives(home / "Projects/New2", EventStream::itemRenamed | kDir));
    move(home / "Downloads/f2", home / "Projects/New2/Deep/f2");
    EXPECT_TRUE(arrives(home / "Projects/New2/Deep/f2", EventStream::itemRenamed | kFile));

    // Moved out into a hidden folder: no longer watched.
    move(home / "Projects/New2", home / ".staging/Back");
    // Arriving at this path already gave one such event, so the second is the one for leaving it.
    ASSERT_TRUE(arrives(home / "Projects/New2", EventStream::itemRenamed | kDir, 2));
    move(home / "Downloads/f3", home / ".staging/Back/Deep/f3");
    drain();
    EXPECT_FALSE(anyBelow(home / ".staging"));
    // f2 went in after the folder had moved, so a report under New would mean the stream kept the
    // old path.
    EXPECT_FALSE(has(events.items(), home / "New/Deep/f2", EventStream::itemRenamed | kFile));
}

TEST_F(InotifyStreamTest, WatchLimitIsLoggedAndTheWatchedFoldersKeepReporting) {
    for (const char* folder : {"Documents/A", "Documents/B", "Documents/C", "Music/D"})
        home.mkdirs(folder);
    fakes.emplace();
    // The counter is shared with the fake, which the stream's thread can still call after this
    // body has ended.
    auto given = std::make_shared<std::atomic<int>>(0);
    (*fakes)->inotifyAddWatch = [given](int fd, const char* path, std::uint32_t mask) {
        // Three watches succeed and later ones fail with ENOSPC, the kernel's answer at the user's
        // watch limit. Home and the folders below it come to eight, so the crawl runs out midway.
        if (++*given > 3) {
            errno = ENOSPC;
            return -1;
        }
        return systemCalls().inotifyAddWatch(fd, path, mask);
    };
    open(options());
    EXPECT_TRUE(logged("watch limit reached at 3 folders"));
    EXPECT_TRUE(logged("watching 3 folders"));
    home.write("Downloads/after.pdf");
    // Downloads must be among the three folders that got a watch, although the crawl could not
    // finish.
    EXPECT_TRUE(arrives(downloads() + "/after.pdf", EventStream::itemCreated | kFile));
}

TEST_F(InotifyStreamTest, VanishedRootIsReportedAndWatchedAgainWhenTheMountsChange) {
    test::TempDir elsewhere;
    const std::string drive = elsewhere.mkdirs("In");
    // The fakes outlive this body (the stream's thread runs until the fixture ends), so they own
    // what they share with it.
    auto mountinfoFd = std::make_shared<std::atomic<int>>(-1);
    auto mountsChanged = std::make_shared<std::atomic<bool>>(false);
    fakes.emplace();
    (*fakes)->open = [mountinfoFd](const char* path, int flags, mode_t mode) {
        const int fd = systemCalls().open(path, flags, mode);
        // Notes which descriptor stands for the mount table, so the poll fake can find it among
        // those it is given.
        if (std::string(path) == "/proc/self/mountinfo") *mountinfoFd = fd;
        return fd;
    };
    (*fakes)->poll = [mountinfoFd, mountsChanged](pollfd* fds, nfds_t count, int timeout) {
        // The real poll runs first and blocks as usual, so setting the flag wakes nobody by
        // itself. exchange clears the flag, so one change is announced once.
        int ready = systemCalls().poll(fds, count, timeout);
        if (ready >= 0 && mountsChanged->exchange(false)) {
            for (nfds_t i = 0; i < count; ++i) {
                if (fds[i].fd == *mountinfoFd) {
                    // The kernel signals a changed mount table with POLLPRI on this descriptor.
                    // The count of ready entries has to grow with it, or a result of 0 would look
                    // like a timeout.
                    fds[i].revents |= POLLPRI;
                    ++ready;
                }
            }
        }
        return ready;
    };
    auto o = options();
    o.roots.push_back(drive);
    // As a root alone the drive would not report files made in it, which the test relies on after
    // the folder is back.
    o.watched.push_back(drive);
    open(o);

    move(drive, elsewhere / "Gone");
    ASSERT_TRUE(arrives(drive, EventStream::rootChanged));

    // The folder must be back before the flag is set, otherwise the stream could look for it too
    // early and find nothing.
    test::makeFolders(drive);
    *mountsChanged = true;
    drain(); // wakes the stream, which then sees the mount table changed
    // The counts add up over the test: the first rootChanged is for the loss, the second for the
    // return, the third for the removal below.
    ASSERT_TRUE(arrives(drive, EventStream::rootChanged, 2));
    test::writeFile(drive + "/new.pdf", "");
    EXPECT_TRUE(arrives(drive + "/new.pdf", EventStream::itemCreated | kFile));

    // rmdir needs an empty folder. The root is deleted this time, not renamed, and that must be
    // reported too.
    ASSERT_EQ(::unlink((drive + "/new.pdf").c_str()), 0);
    ASSERT_EQ(::rmdir(drive.c_str()), 0);
    EXPECT_TRUE(arrives(drive, EventStream::rootChanged, 3));
}

TEST_F(InotifyStreamTest, ReplayRequestIsAnsweredWithARescanOfEachRootAndTheEndOfTheReplay) {
    test::TempDir elsewhere;
    auto o = options();
    o.roots.push_back(elsewhere.path());
    // Asking for events since an id requests a replay. Inotify keeps no past events, so the stream
    // can only ask for a rescan of its roots.
    o.since = 12345;
    open(o);
    // Waits for at least three events, then demands exactly three: one per root, in the order
    // given, and the closing one with no path.
    ASSERT_TRUE(events.waitFor([](const auto& seen) { return seen.size() >= 3; }));
    const auto seen = events.items();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].path, home.path());
    EXPECT_EQ(seen[0].flags, EventStream::mustScanSubDirs);
    EXPECT_EQ(seen[1].path, elsewhere.path());
    EXPECT_EQ(seen[1].flags, EventStream::mustScanSubDirs);
    EXPECT_EQ(seen[2].path, "");
    EXPECT_EQ(seen[2].flags, EventStream::historyDone);
    EXPECT_LT(seen[0].id, seen[1].id);
    EXPECT_LT(seen[1].id, seen[2].id);
    // The closing event takes part in the numbering, so the latest id is its own and not that of
    // the last root.
    EXPECT_EQ(stream->latestEventId(), seen[2].id);
}
