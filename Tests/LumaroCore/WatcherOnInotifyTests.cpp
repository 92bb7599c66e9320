// The watcher on the real event stream, in a temporary home folder.

#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Watching/Watcher.h"
#include "Platform/System/FileContents.h"
#include "Platform/System/Sys.h"
#include "Support/Inbox.h"
#include "Support/TempDir.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>

using namespace lumaro;
using Batches = std::vector<std::vector<FileEvent>>;

namespace {

// Runs a real Watcher over a temporary home. Its callbacks push batches and log lines into the
// inboxes, where the tests wait for them. The order of the members matters: the environment is set
// before home is read, and the watcher comes last so that it is destroyed before everything its
// callbacks use.
class WatcherOnInotify : public ::testing::Test {
protected:
    test::TempDir dir;
    test::ScopedEnv homeEnv{"LUMARO_HOME", dir.mkdirs("home").c_str()};
    const std::string home = Paths::home();
    const std::string downloads = dir.mkdirs("home/Downloads");
    std::shared_ptr<WatchScope> scope = std::make_shared<WatchScope>();
    test::Inbox<std::vector<FileEvent>> batches;
    test::Inbox<std::string> logs;
    std::optional<sys::ScopedCalls> fakes; // outlives the watcher, whose threads use the table
    std::unique_ptr<Watcher> watcher;

    // Returns void because ASSERT macros need it; a failed one ends this helper, not the test that
    // called it.
    void start() {
        scope->setWatched({downloads});
        watcher = std::make_unique<Watcher>(
            Watcher::roots(home, {downloads}), Watcher::defaultExclusions(home), scope, std::nullopt,
            [this](std::vector<FileEvent> batch) { batches.push(std::move(batch)); },
            [this](const std::string& line) { logs.push(line); });
        ASSERT_EQ(watcher->start(), std::nullopt);
    }

    // Once the crawl has ended every folder of the home folder has its watch.
    void startAndCrawl() {
        start();
        // The end of the crawl is known only by this word in a log line, so rewording that line in
        // the watcher makes the wait fail.
        ASSERT_TRUE(logs.waitFor([](const auto& lines) {
            return std::any_of(lines.begin(), lines.end(),
                               [](const auto& l) { return l.find("watching") != std::string::npos; });
        }));
    }

    static bool contains(const Batches& got, const FileEvent& event) {
        return std::any_of(got.begin(), got.end(), [&](const auto& batch) {
            return std::find(batch.begin(), batch.end(), event) != batch.end();
        });
    }

    // Looks through everything received so far, so an event that came before the call counts too.
    bool arrives(const FileEvent& event) {
        return batches.waitFor([&](const Batches& got) { return contains(got, event); });
    }

    // Events are reported in order: once a file made now is seen, everything done before it has been.
    void drain() {
        // A new name each time, so a marker from an earlier drain cannot end the wait. Checks that
        // something did not arrive need this call before them.
        static int n = 0;
        const std::string marker = downloads + "/marker-" + std::to_string(++n);
        test::writeFile(marker, "");
        ASSERT_TRUE(arrives({.path = marker, .created = true}));
    }

    static void move(const std::string& from, const std::string& to) {
        ASSERT_EQ(std::rename(from.c_str(), to.c_str()), 0) << from << " → " << to;
    }
};

// Lists the kernel's names for the threads of this process. A thread may end during the listing;
// if its comm can no longer be read, it is skipped.
std::vector<std::string> threadNames() {
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (auto name = sys::readContents(task.path() / "comm")) {
            if (!name->empty() && name->back() == '\n') name->pop_back();
            names.push_back(*name);
        }
    }
    return names;
}

} // namespace

TEST_F(WatcherOnInotify, FileCreatedInAWatchedFolderGivesOneBatchWithCreated) {
    start();
    const std::string file = downloads + "/invoice.pdf";
    test::writeFile(file, "%PDF-1.7");
    ASSERT_TRUE(arrives({.path = file, .created = true}));
    drain();
    const auto got = batches.items();
    // Counts the batches that hold the event exactly once. A repeat in a later batch would give 2,
    // and a repeat within the same batch 0.
    const auto withCreated = std::count_if(got.begin(), got.end(), [&](const auto& batch) {
        return std::count(batch.begin(), batch.end(), FileEvent{.path = file, .created = true}) == 1;
    });
    EXPECT_EQ(withCreated, 1);
}

TEST_F(WatcherOnInotify, KnownFileMovedByHandIntoANestedFolderIsReportedAsARenameAtItsNewPath) {
    const std::string nested = dir.mkdirs("home/Documents/Taxes/2026");
    test::writeFile(downloads + "/report.pdf", "x");
    test::writeFile(downloads + "/unknown.pdf", "x");
    scope->setKnownNames({"report.pdf"});
    // The nested folder is not a watched one, so it gets its watch from the crawl; a move made
    // before the crawl's end could be missed.
    startAndCrawl();

    move(downloads + "/report.pdf", nested + "/report.pdf");
    move(downloads + "/unknown.pdf", nested + "/unknown.pdf");
    EXPECT_TRUE(arrives({.path = nested + "/report.pdf", .renamed = true}));
    EXPECT_TRUE(arrives({.path = downloads + "/report.pdf", .renamed = true})); // and where it left
    drain();
    EXPECT_FALSE(contains(batches.items(), {.path = nested + "/unknown.pdf", .renamed = true}));
}

TEST_F(WatcherOnInotify, HiddenFilesAndFilesBelowHiddenFoldersNeverPass) {
    const std::string stash = dir.mkdirs("home/.stash");
    test::writeFile(downloads + "/report.pdf", "x");
    // With these names known, their renames would pass in an ordinary folder, so only the hidden
    // part of the path can stop them.
    scope->setKnownNames({"report.pdf", "draft.pdf"});
    startAndCrawl();

    test::writeFile(downloads + "/.hidden.pdf", "x");
    test::makeFolders(downloads + "/.partial");
    test::writeFile(downloads + "/.partial/draft.pdf", "x");
    move(downloads + "/.partial/draft.pdf", downloads + "/.partial/draft-2.pdf");
    move(downloads + "/report.pdf", stash + "/report.pdf");
    drain();
    // This searches the full path, so the temporary folder itself must not lie below a hidden one.
    for (const auto& batch : batches.items()) {
        for (const auto& event : batch)
            EXPECT_EQ(event.path.find("/."), std::string::npos) << event.path;
    }
}

TEST_F(WatcherOnInotify, QueueOverflowGivesExactlyOneRescanLastInItsBatch) {
    const auto queued = sys::readContents("/proc/sys/fs/inotify/max_queued_events");
    ASSERT_TRUE(queued);
    const long limit = std::stol(*queued);
    if (limit > 1'000'000) GTEST_SKIP() << "max_queued_events is " << limit << ", too many events to force";

    // The stream's reader is held back while the kernel's queue fills up.
    struct Gate {
        std::mutex mutex;
        std::condition_variable open;
        bool held = false;
        // Written when the stream is opened and read by whichever thread calls read, hence atomic.
        // Until then -1 matches no open descriptor.
        std::atomic<int> fd{-1};
    };
    // Shared with both fakes, which stay installed until the fixture is destroyed, after this
    // function has returned.
    auto gate = std::make_shared<Gate>();
    fakes.emplace();
    (*fakes)->inotifyInit1 = [gate](int flags) {
        gate->fd = sys::systemCalls().inotifyInit1(flags);
        return gate->fd.load();
    };
    (*fakes)->read = [gate](int fd, void* buf, size_t n) {
        // Only the event stream is held back; other reads go on.
        if (fd == gate->fd) {
            std::unique_lock lock(gate->mutex);
            gate->open.wait(lock, [&] { return !gate->held; });
        }
        return sys::systemCalls().read(fd, buf, n);
    };
    test::writeFile(downloads + "/a", "");
    test::writeFile(downloads + "/b", "");
    startAndCrawl();

    {
        std::lock_guard lock(gate->mutex);
        // Held only after the crawl, which must be able to finish. The loop below then makes limit
        // + 1 changes, one more than the queue can hold: 16,385 for a limit of 16,384.
        gate->held = true;
    }
    // Alternating between two files, so the kernel cannot fold the events into one.
    for (long i = 0; i <= limit; ++i)
        ASSERT_EQ(::chmod((downloads + (i % 2 ? "/a" : "/b")).c_str(), i % 4 < 2 ? 0600 : 0644), 0);
    {
        std::lock_guard lock(gate->mutex);
        // Changed under the mutex, so the reader cannot miss the wake-up between testing held and
        // going to sleep.
        gate->held = false;
    }
    gate->open.notify_all();

    // An overflow does not tell which events were lost, so the rescan names the whole home and not
    // just the folder of the two files.
    ASSERT_TRUE(arrives({.path = home, .rescan = true}));
    drain();
    int rescans = 0;
    for (const auto& batch : batches.items()) {
        for (size_t i = 0; i < batch.size(); ++i) {
            if (!batch[i].rescan) continue;
            ++rescans;
            EXPECT_EQ(i, batch.size() - 1) << "the rescan event ends its batch";
        }
    }
    EXPECT_EQ(rescans, 1);
}

// A user out of inotify instances, or a system out of watches for a watched folder: the start says so
// instead of leaving a watcher that never reports anything.
TEST_F(WatcherOnInotify, ARefusedStartSaysWhy) {
    scope->setWatched({downloads});
    const std::pair<const char*, int> cases[] = {{"no instance", EMFILE}, {"no watch", ENOSPC}};
    for (const auto& [what, error] : cases) {
        // Declared before the watcher, so the fakes are still in place when it is destroyed.
        sys::ScopedCalls calls;
        if (error == EMFILE) {
            // The comma expression sets errno and then yields -1, as the real call does on
            // failure.
            calls->inotifyInit1 = [](int) { return errno = EMFILE, -1; };
        } else {
            calls->inotifyAddWatch = [](int, const char*, std::uint32_t) { return errno = ENOSPC, -1; };
        }
        Watcher refused(Watcher::roots(home, {downloads}), {}, scope, std::nullopt,
                        [](std::vector<FileEvent>) {});
        EXPECT_EQ(refused.start(), error) << what;
        EXPECT_EQ(refused.resumePoint(now()), std::nullopt) << what;
    }
}

TEST_F(WatcherOnInotify, StoppingEndsDeliveriesAndJoinsTheThreads) {
    start();
    test::writeFile(downloads + "/first.pdf", "x");
    ASSERT_TRUE(arrives({.path = downloads + "/first.pdf", .created = true}));
    const auto names = threadNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "lumaro.watcher"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "lumaro.events"), 1);

    // Files keep arriving while the watcher stops.
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        for (int i = 0; writing; ++i)
            test::writeFile(downloads + "/busy-" + std::to_string(i % 50), std::to_string(i));
    });
    // Makes sure that batches are flowing when stop() is called.
    ASSERT_TRUE(batches.waitFor([](const Batches& got) { return got.size() >= 3; }));
    watcher->stop();
    // Counted while the writer is still at work: a batch handed over after stop() has returned
    // would make the later count larger.
    const size_t handedOver = batches.items().size();
    writing = false;
    writer.join();

    const auto after = threadNames();
    EXPECT_EQ(std::count(after.begin(), after.end(), "lumaro.watcher"), 0);
    EXPECT_EQ(std::count(after.begin(), after.end(), "lumaro.events"), 0);
    EXPECT_EQ(batches.items().size(), handedOver);
    EXPECT_EQ(watcher->resumePoint(now()), std::nullopt);
}
