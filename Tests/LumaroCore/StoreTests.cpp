/*
 * Runs Store on real temporary folders and checks what loading, saving and flushing leave behind:
 * file contents, modes, directory listings and the copy kept of a spoiled file. Failures come from
 * replacing entries in the system call table through sys::ScopedCalls, usually inside a block, so
 * that later steps run with working calls. With kNever as the delay a write comes from a flush or
 * from the store going away, which makes the moment of writing predictable. The later tests
 * compare a load that uses a file read ahead, or that takes the history last, with a plain reading
 * of the same bytes.
 */
#include "Helpers/NumberedStates.h"
#include "LumaroCore/Common/Date.h"
#include "LumaroCore/Common/Json.h"
#include "LumaroCore/Common/Uuid.h"
#include "LumaroCore/Records/StatePreread.h"
#include "LumaroCore/Records/Store.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/Sys.h"
#include "Support/TempDir.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace lumaro;
using namespace std::chrono_literals;
using test::numberedState;
using test::readFile;
using test::TempDir;
using test::writeFile;

namespace {

// Far longer than a test runs, so the delayed write does not come due and cannot interfere with
// what a test checks.
constexpr auto kNever = std::chrono::hours(1);

// Gives 0 when the path cannot be examined, which matches none of the modes expected here. The
// mask removes the file type and keeps the permission bits with the set-id and sticky bits.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Sorted, because a directory iterator promises no order. Hidden names are listed too, so a
// leftover temporary makes a comparison fail.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Counts the renames that put a state file in place, and lets a test wait for them.
class WriteCounter final {
public:
    // The replacement captures this, so the counter has to outlive the last rename made through
    // the table. Tests declare it before the store, which is then destroyed first.
    explicit WriteCounter(sys::ScopedCalls& calls) {
        calls->rename = [this, real = sys::systemCalls().rename](const char* from, const char* to) {
            const int result = real(from, to);
            // Refused renames and renames to other names, such as a backup's, are not counted.
            if (result == 0 && std::string_view(to).ends_with("/state.json")) {
                // The delayed write happens while the test's thread is waiting, thus on another
                // thread, so the count is changed under the lock that waitFor uses.
                std::lock_guard lock(mutex_);
                ++count_;
                changed_.notify_all();
            }
            return result;
        };
    }
    int count() {
        std::lock_guard lock(mutex_);
        return count_;
    }
    // Waits (boundedly: a failing test must still end) until `n` writes have happened.
    bool waitFor(int n) {
        std::unique_lock lock(mutex_);
        // The predicate is checked before waiting, so a write that came earlier is not missed.
        // After 20 seconds the result is whatever the predicate then says.
        return changed_.wait_for(lock, 20s, [&] { return count_ >= n; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

} // namespace

TEST(Store, MissingFileGivesTheFreshStateAndNothingIsWrittenUntilTheFirstSave) {
    TempDir tmp;
    // Neither share nor Lumaro exists yet, so the first save has to create two levels.
    const std::string folder = tmp / "share/Lumaro";
    Store store(folder, kNever);
    EXPECT_EQ(store.path(), folder + "/state.json");
    EXPECT_EQ(store.directory(), folder);

    const LumaroState state = store.load("/home/ada");
    const LumaroState fresh = LumaroState::fresh("/home/ada");
    EXPECT_EQ(state.settings, fresh.settings);
    ASSERT_EQ(state.routes.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(state.routes[i].matcher, fresh.routes[i].matcher);
    EXPECT_TRUE(state.history.empty());
    EXPECT_FALSE(store.recoveredFrom());
    EXPECT_FALSE(store.protectsExisting());
    EXPECT_FALSE(std::filesystem::exists(tmp / "share")) << "loading wrote something";

    // save only hands the state over; with this delay it is the flush that puts it on disk.
    store.save(state);
    store.flush();
    EXPECT_EQ(readFile(store.path()), state.encoded());
    // Every folder the store had to make, and the file, are the owner's alone.
    EXPECT_EQ(modeOf(tmp / "share"), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(store.path()), 0600u);
    // The temporary used for the write must be gone, renamed into place.
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"state.json"});
}

TEST(Store, UndecodableFileIsCopiedAsideAndReplacedByTheNextSave) {
    // Five ways to be undecodable: no text, an object without settings, settings of the wrong
    // type, a list at the top, and bytes that are not JSON.
    for (const char* bytes : {"", "{}", "{\"settings\": 5}", "[1, 2]", "\x89PNG\r\n"}) {
        SCOPED_TRACE(bytes);
        TempDir tmp;
        writeFile(tmp / "state.json", bytes);
        // Starts with a mode open to others, so the 0600 expected of the copy below cannot simply
        // have been taken over from the original.
        ASSERT_EQ(::chmod((tmp / "state.json").c_str(), 0644), 0);
        Store store(tmp.path(), kNever);
        // The clock is read on both sides of the load, because the copy's name carries the second
        // in which it was made.
        const auto before = secondsSince1970(now());
        const LumaroState state = store.load("/home/ada");
        const auto after = secondsSince1970(now());

        EXPECT_EQ(state.routes.size(), 4u);
        EXPECT_FALSE(store.protectsExisting());
        ASSERT_TRUE(store.recoveredFrom());
        const std::string name = std::filesystem::path(*store.recoveredFrom()).filename();
        // "state-unreadable-" has 17 characters and ".json" has 5. For
        // state-unreadable-12345.json, 27 characters long, that leaves 27 - 17 - 5 = 5 characters
        // from position 17: 12345.
        const std::string seconds = name.substr(17, name.size() - 17 - 5);
        EXPECT_TRUE(name.starts_with("state-unreadable-") && name.ends_with(".json")) << name;
        EXPECT_GE(std::stoll(seconds), before);
        EXPECT_LE(std::stoll(seconds), after);
        EXPECT_EQ(*store.recoveredFrom(), tmp / name);
        EXPECT_EQ(readFile(*store.recoveredFrom()), bytes);
        EXPECT_EQ(modeOf(*store.recoveredFrom()), 0600u);
        EXPECT_EQ(store.backups(), std::vector<std::string>{*store.recoveredFrom()});

        const LumaroState next = numberedState(3);
        store.save(next);
        store.flush();
        EXPECT_EQ(readFile(store.path()), next.encoded());

        // Deleting the backups also makes the store forget the path it recovered from, so it does
        // not go on naming a file that is gone.
        store.deleteBackups();
        EXPECT_TRUE(store.backups().empty());
        EXPECT_FALSE(store.recoveredFrom());
        EXPECT_EQ(namesIn(tmp.path()), std::vector<std::string>{"state.json"});
    }
}

// When the file can neither be copied nor set aside, it is left exactly as it is for the whole run,
// however often the model saves.
TEST(Store, FileThatCanBeNeitherCopiedNorSetAsideIsNeverOverwritten) {
    // A null bytes stands for a well-formed state in which one route is spoiled, built in the loop
    // below.
    struct Case {
        const char* what;
        const char* bytes;
        std::function<void(sys::ScopedCalls&)> arrange;
    };
    const auto refuseNewFiles = [](sys::ScopedCalls& calls) {
        calls->open = [real = sys::systemCalls().open](const char* path, int flags, mode_t mode) {
            // Only opens that may create a file are refused, so the state file can still be read
            // and the failure falls on the copy. The comma expression sets errno and then returns
            // -1, as a real call would.
            if (flags & O_CREAT) return errno = EROFS, -1;
            return real(path, flags, mode);
        };
    };
    const auto refuseRenames = [](sys::ScopedCalls& calls) {
        // Both calls are refused, so the file cannot be set aside by falling back from one to the
        // other.
        calls->renameat2 = [](int, const char*, int, const char*, unsigned) { return errno = EACCES, -1; };
        calls->rename = [](const char*, const char*) { return errno = EACCES, -1; };
    };
    const Case cases[] = {
        {"undecodable, and no copy can be written", "{broken", refuseNewFiles},
        {"a route left out, and no copy can be written", nullptr, refuseNewFiles},
        {"unreadable, and the folder refuses the rename", "{}",
         [refuseRenames](sys::ScopedCalls& calls) {
             refuseRenames(calls);
             // With reads failing too, there are no contents to copy, and the refused rename is
             // the only other way to keep the file.
             calls->read = [](int, void*, size_t) -> ssize_t { return errno = EIO, -1; };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        std::string bytes = c.bytes ? c.bytes : numberedState(1).encoded();
        // The quoted key is 9 characters long and is replaced by one of equal length. The text
        // stays valid JSON, but its first route now lacks a matcher and is left out on loading.
        if (!c.bytes) bytes.replace(bytes.find("\"matcher\""), 9, "\"matchen\"");
        writeFile(tmp / "state.json", bytes);
        // An optional lets the store be made while the calls are failing, outlive them, and be
        // destroyed at a chosen moment.
        std::optional<Store> store;
        {
            // The failures end with this block. The saves that follow could therefore succeed, and
            // it is the store's own protection that keeps the file unchanged.
            sys::ScopedCalls calls;
            c.arrange(calls);
            store.emplace(tmp.path(), kNever);
            (void)store->load("/home/ada");
        }
        EXPECT_TRUE(store->protectsExisting());
        EXPECT_FALSE(store->recoveredFrom());
        EXPECT_TRUE(store->problem());

        // Tries the three ways a state could reach the disk: a flush, another save, and the
        // store's destruction.
        store->save(numberedState(2));
        store->flush();
        store->save(numberedState(3));
        store.reset(); // a store going away writes what is pending, unless it protects the file

        EXPECT_EQ(namesIn(tmp.path()), std::vector<std::string>{"state.json"});
        EXPECT_EQ(readFile(tmp / "state.json"), bytes);
    }
}

TEST(Store, KeepsEveryHistoryEntryItReadsAndWritesOnlyTheNewest2000) {
    TempDir tmp;
    // The numbered state must start without history, because the count of 2500 after loading is
    // made up by the loop alone.
    LumaroState big = numberedState(0);
    const MoveRecord model = numberedState(36).history.front();
    for (std::uint64_t i = 0; i < 2500; ++i) {
        MoveRecord record = model;
        // Numbers the otherwise equal records, so the check below can tell which of them were
        // kept.
        record.fileID = i;
        big.history.push_back(record);
    }
    writeFile(tmp / "state.json", big.encoded());

    Store store(tmp.path(), kNever);
    LumaroState state = store.load("/home/ada");
    // Loading trims nothing, and neither did encoded() when it made this file. The limit is
    // applied when the store writes.
    ASSERT_EQ(state.history.size(), 2500u);
    store.save(state);
    store.flush();
    const auto written = LumaroState::decoded(readFile(store.path()));
    ASSERT_TRUE(written);
    ASSERT_EQ(written->history.size(), LumaroState::historyLimit);
    // 2500 records less the 2000 written leaves out the oldest 500, numbered 0 to 499, so the
    // first in the file is 500 and the last is 2499.
    EXPECT_EQ(written->history.front().fileID, 500u);
    EXPECT_EQ(written->history.back().fileID, 2499u);
}

// Many saves inside the delay reach the disk as one write of the newest state, once the delay after
// the first has passed; a flush writes at once and leaves the delayed write nothing to do.
TEST(Store, SavesWithinTheDelayBecomeOneWriteOfTheNewestState) {
    TempDir tmp;
    // Destruction runs in reverse order: the store ends first, then the counter its renames report
    // to, then the replaced table.
    sys::ScopedCalls calls;
    WriteCounter writes(calls);
    constexpr auto delay = 300ms;
    Store store(tmp.path(), delay);

    // Taken before the first save, so the time measured cannot come out shorter than the delay the
    // store really waited. No upper bound is checked, as a busy machine may take longer.
    const auto first = std::chrono::steady_clock::now();
    for (std::uint64_t n = 1; n <= 30; ++n)
        store.save(numberedState(n));
    ASSERT_TRUE(writes.waitFor(1));
    EXPECT_GE(std::chrono::steady_clock::now() - first, delay);
    EXPECT_EQ(readFile(store.path()), numberedState(30).encoded());
    store.flush();
    // Still one: the delayed write had already stored state 30, so the flush found nothing
    // pending.
    EXPECT_EQ(writes.count(), 1);

    // The clock starts again with the next change.
    store.save(numberedState(31));
    store.save(numberedState(32));
    ASSERT_TRUE(writes.waitFor(2));
    EXPECT_EQ(readFile(store.path()), numberedState(32).encoded());

    store.save(numberedState(33));
    store.flush();
    // The flush wrote at once, without waiting for the 300 ms to pass.
    EXPECT_EQ(writes.count(), 3);
    EXPECT_EQ(readFile(store.path()), numberedState(33).encoded());
    std::this_thread::sleep_for(delay * 2); // the delayed write of that save comes due, and finds nothing
    store.flush();
    EXPECT_EQ(writes.count(), 3);
}

TEST(Store, DataFolderIsMadeOwnerOnlyAgainAtEveryWrite) {
    TempDir tmp;
    const std::string folder = tmp.mkdirs("Lumaro");
    // Folder and file both start readable by others, so the tightened modes below must come from
    // the write.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    writeFile(folder + "/state.json", numberedState(1).encoded());
    ASSERT_EQ(::chmod((folder + "/state.json").c_str(), 0644), 0);
    Store store(folder, kNever);
    (void)store.load("/home/ada");
    EXPECT_EQ(modeOf(folder), 0755u) << "loading changed the folder";

    store.save(numberedState(2));
    store.flush();
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(store.path()), 0600u);

    // Loosened again while the same store is in use: the mode is set at each write and not just at
    // the first.
    ASSERT_EQ(::chmod(folder.c_str(), 0775), 0);
    store.save(numberedState(3));
    store.flush();
    EXPECT_EQ(modeOf(folder), 0700u);
}

// A write that fails at any step (the disk refused the data, the flush or the close reported an error,
// the rename was refused) leaves the previous file whole and no temporary behind, and says why.
TEST(Store, PrivateWriteThatFailsAtAnyStepLeavesTheOldFileWhole) {
    // error is the errno that writePrivately must leave behind for its caller, which is how the
    // failure's cause is passed on.
    struct Case {
        const char* what;
        std::function<void(sys::Calls&)> inject;
        int error;
    };
    const Case cases[] = {
        {"temporary cannot be created",
         [](sys::Calls& c) { c.open = [](const char*, int, mode_t) { return errno = EACCES, -1; }; }, EACCES},
        {"disk full",
         [](sys::Calls& c) {
             c.write = [](int, const void*, size_t) -> ssize_t { return errno = ENOSPC, -1; };
         },
         ENOSPC},
        {"short write, then nothing more",
         [](sys::Calls& c) {
             // The counter lives in the mutable closure. The first call really writes at most 5
             // bytes, and later calls report 0 bytes without an error. A writer that simply tried
             // again would loop for ever, so lack of progress has to end as EIO.
             c.write = [n = 0](int fd, const void* buf, size_t size) mutable -> ssize_t {
                 return n++ == 0 ? ::write(fd, buf, std::min<size_t>(size, 5)) : 0;
             };
         },
         EIO},
        {"flush fails", [](sys::Calls& c) { c.fsync = [](int) { return errno = EIO, -1; }; }, EIO},
        {"close fails",
         [](sys::Calls& c) {
             // The descriptor is really closed before the error is reported, so the test leaks
             // none and the failure resembles a late write error.
             c.close = [](int fd) {
                 ::close(fd);
                 return errno = EIO, -1;
             };
         },
         EIO},
        {"rename refused",
         [](sys::Calls& c) { c.rename = [](const char*, const char*) { return errno = EXDEV, -1; }; }, EXDEV},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const std::string target = tmp.write("state.json", "old, complete content");
        bool ok = true;
        int error = 0;
        {
            sys::ScopedCalls calls;
            c.inject(*calls);
            ok = Store::writePrivately("the new content, which is longer", target);
            // Saved at once, before the end of the block or a later call can change errno.
            error = errno;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, c.error);
        // Checked after the block, with working calls, so the listing and the contents are what is
        // truly on disk.
        EXPECT_EQ(readFile(target), "old, complete content");
        EXPECT_EQ(namesIn(tmp.path()), std::vector<std::string>{"state.json"});
    }
}

TEST(Store, PrivateWriteReplacesTheTargetWholeAndRefusesAMissingFolder) {
    TempDir tmp;
    const std::string target = tmp / "routes.json";
    // Much longer than the new content, so any bytes left over from the old file would show.
    writeFile(target, std::string(4096, 'x'));
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    ASSERT_TRUE(Store::writePrivately("short", target));
    EXPECT_EQ(readFile(target), "short");
    EXPECT_EQ(modeOf(target), 0600u);
    // Empty content is a valid write that leaves an empty file, not a failure.
    ASSERT_TRUE(Store::writePrivately("", target));
    EXPECT_EQ(readFile(target), "");

    // Unlike a save through a store, which makes its folders, this function expects the folder to
    // exist and creates nothing.
    EXPECT_FALSE(Store::writePrivately("x", tmp / "missing/routes.json"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "missing"));
    EXPECT_EQ(namesIn(tmp.path()), std::vector<std::string>{"routes.json"});
}

// The owner hears of each failed write; the state is not lost but written by the next save or flush.
TEST(Store, FailedFlushKeepsTheOldStateAndALaterSaveSucceeds) {
    TempDir tmp;
    Store store(tmp.path(), kNever);
    // The callback and the test both reach the list under this mutex, so the test does not depend
    // on which thread reports a failure.
    std::mutex mutex;
    std::vector<int> failures;
    store.onWriteFailure([&](int error) {
        std::lock_guard lock(mutex);
        failures.push_back(error);
    });
    store.save(numberedState(1));
    store.flush();
    {
        sys::ScopedCalls calls;
        calls->fsync = [](int) { return errno = EIO, -1; };
        store.save(numberedState(2));
        store.flush();
        // The second attempt fails as well and is reported separately, which accounts for the two
        // EIO entries expected below.
        store.flush(); // a flush retries what is pending
    }
    EXPECT_EQ(readFile(store.path()), numberedState(1).encoded());
    EXPECT_EQ(namesIn(tmp.path()), std::vector<std::string>{"state.json"});
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(failures, (std::vector<int>{EIO, EIO}));
    }

    // No new save comes first: state 2 stayed pending through both failed attempts and is written
    // as soon as the calls work again.
    store.flush();
    EXPECT_EQ(readFile(store.path()), numberedState(2).encoded());
    store.save(numberedState(3));
    store.flush();
    EXPECT_EQ(readFile(store.path()), numberedState(3).encoded());
    std::lock_guard lock(mutex);
    // Successful writes report nothing, so the count has not moved.
    EXPECT_EQ(failures.size(), 2u);
}

TEST(Store, GoingAwayWritesWhatIsPending) {
    TempDir tmp;
    {
        // The delay cannot pass inside this block, so the store's destructor must do the writing,
        // and it writes the newer of the two states.
        Store store(tmp.path(), kNever);
        store.save(numberedState(1));
        store.save(numberedState(2));
    }
    EXPECT_EQ(readFile(tmp / "state.json"), numberedState(2).encoded());
}

TEST(Store, StandardStoreCopiesALegacyStateOnceAndLeavesTheLegacyFile) {
    TempDir tmp;
    // Points the standard location into the temporary folder, so the test does not touch the real
    // data of whoever runs it.
    const test::ScopedEnv home("LUMARO_HOME", tmp.path().c_str());
    const std::string share = tmp / ".local/share";
    // These bytes are not JSON, so finding them unchanged at the new place shows that the file is
    // copied without being decoded.
    const std::string legacy = tmp.write(".local/share/Tavrel/state.json", "legacy bytes, read later");
    ASSERT_EQ(::chmod(legacy.c_str(), 0644), 0);

    const auto store = Store::standard();
    EXPECT_EQ(store->path(), share + "/Lumaro/state.json");
    // The copy is there before any load: making the standard store is enough.
    EXPECT_EQ(readFile(store->path()), "legacy bytes, read later");
    EXPECT_EQ(modeOf(store->path()), 0600u);
    EXPECT_EQ(modeOf(share + "/Lumaro"), 0700u);
    EXPECT_EQ(readFile(legacy), "legacy bytes, read later");
    EXPECT_EQ(modeOf(legacy), 0644u);

    // The new file exists by now, so a second standard store must leave it alone, even though the
    // older one has changed since.
    writeFile(legacy, "changed legacy bytes");
    (void)Store::standard();
    EXPECT_EQ(readFile(share + "/Lumaro/state.json"), "legacy bytes, read later");
}

namespace {

// Adds up the bytes read through the table; a read past `limit` in all fails, so that a reader
// without bounds ends instead of filling the memory.
struct ReadMeter {
    // Captures this, so the meter must live as long as reads go through the table. A test that
    // installs its own read afterwards replaces this one.
    ReadMeter(sys::ScopedCalls& calls, std::size_t limit) {
        calls->read = [this, limit, real = sys::systemCalls().read](int fd, void* buf, size_t n) -> ssize_t {
            // Tested before reading, so the total may pass the limit by the size of one read
            // before the next is refused.
            if (total > limit) return errno = EIO, -1;
            const ssize_t got = real(fd, buf, n);
            if (got > 0) total += static_cast<std::size_t>(got);
            return got;
        };
    }
    // Atomic, so reads made on different threads add up correctly.
    std::atomic<std::size_t> total = 0;
};

// Extends an empty file to the wanted size without writing data, so a huge one costs almost
// nothing to make. For the 100 MB case the size is 100 << 20 = 104857600 bytes, above the 64 MB
// the reason names.
void makeSparseFile(const std::string& path, off_t size) {
    writeFile(path, "");
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

} // namespace

// Every kind of spoiled state file starts Lumaro fresh, says why, keeps the file (renamed when it is
// no file to read, copied when it was read), and lets the next save write a state file as usual.
// Nothing that is no regular file, or is far larger than any state, is read at all.
TEST(Store, SpoiledStateFileIsKeptAsideWithItsReasonAndSavingGoesOn) {
    // reason is compared as a prefix, so a message may go on after it. renamed tells whether the
    // original itself must be moved away or a copy made beside it.
    struct Case {
        const char* what;
        std::function<void(const std::string& state, sys::ScopedCalls& calls)> arrange;
        const char* reason;
        bool renamed; // else copied
    };
    const Case cases[] = {
        {"truncated",
         [](const std::string& state, sys::ScopedCalls&) {
             const std::string whole = numberedState(1).encoded();
             writeFile(state, whole.substr(0, whole.size() / 2));
         },
         "it ends too soon", false},
        {"not JSON", [](const std::string& state, sys::ScopedCalls&) { writeFile(state, "\x89PNG\r\n\x1a"); },
         "it is not JSON (at byte 1)", false},
        {"empty", [](const std::string& state, sys::ScopedCalls&) { writeFile(state, ""); }, "it is empty",
         false},
        {"a number past any double",
         [](const std::string& state, sys::ScopedCalls&) {
             // Cuts off the closing brace and appends a key of its own with the value 1e999. The
             // reader ignores unknown keys, yet a number beyond the range of a double still makes
             // the whole text unreadable.
             const std::string whole = numberedState(1).encoded();
             writeFile(state, whole.substr(0, whole.size() - 1) + ",\"later\":1e999}");
         },
         "it holds a number too large to read", false},
        {"wrong types",
         [](const std::string& state, sys::ScopedCalls&) {
             // Several values have the wrong type here; the reason is expected to name settings.
             writeFile(state, R"({"schema": 1, "settings": [], "routes": {}, "history": 3})");
         },
         "it does not hold a saved state (missing or invalid \"settings\")", false},
        {"100 MB",
         [](const std::string& state, sys::ScopedCalls&) { makeSparseFile(state, off_t(100) << 20); },
         "it is larger than 64 MB", true},
        {"a folder", [](const std::string& state, sys::ScopedCalls&) { test::makeFolders(state); },
         "it is a folder", true},
        {"a FIFO",
         [](const std::string& state, sys::ScopedCalls&) { ASSERT_EQ(::mkfifo(state.c_str(), 0600), 0); },
         "it is a named pipe", true},
        {"a link to /dev/zero",
         [](const std::string& state, sys::ScopedCalls&) {
             ASSERT_EQ(::symlink("/dev/zero", state.c_str()), 0);
         },
         "it is a link to a device", true},
        {"unreadable",
         [](const std::string& state, sys::ScopedCalls& calls) {
             writeFile(state, numberedState(1).encoded());
             ASSERT_EQ(::chmod(state.c_str(), 0), 0);
             // Root reads it all the same: the refusal an owner would get.
             calls->open = [state, real = sys::systemCalls().open](const char* path, int flags, mode_t mode) {
                 // Matches just the state file by its path, so other opens, such as those for the
                 // next save, still work.
                 if (state == path) return errno = EACCES, -1;
                 return real(path, flags, mode);
             };
         },
         "it cannot be read (Permission denied)", true},
        {"a read error",
         [](const std::string& state, sys::ScopedCalls& calls) {
             writeFile(state, numberedState(1).encoded());
             calls->read = [](int, void*, size_t) -> ssize_t { return errno = EIO, -1; };
         },
         "it cannot be read (Input/output error)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const std::string state = tmp / "state.json";
        Store store(tmp.path(), kNever);
        std::optional<sys::FileStat> before;
        std::string bytes;
        {
            sys::ScopedCalls calls;
            // Installed before the case is arranged, so that a case which brings its own failing
            // read takes precedence over the meter.
            ReadMeter meter(calls, 2 * Store::maxFileBytes);
            c.arrange(state, calls);
            // Must be taken before loading, which may move the file away; it is compared with the
            // kept file further down.
            before = sys::statPath(state, false);
            ASSERT_TRUE(before);
            // Read only where a copy is expected: opening a named pipe would block and reading
            // /dev/zero would not end.
            if (before->isRegular() && !c.renamed) bytes = readFile(state);
            // Whatever was read while preparing the case must not count against the load.
            meter.total = 0;
            const auto seconds = secondsSince1970(now());
            EXPECT_EQ(store.load("/home/ada").routes.size(), 4u);
            if (c.renamed) {
                // The decision to set the file aside must rest on what can be learnt without
                // reading it.
                EXPECT_EQ(meter.total, 0u) << "it was read";
            }
            ASSERT_TRUE(store.problem());
            EXPECT_EQ(store.problem()->reason.substr(0, std::string_view(c.reason).size()), c.reason)
                << store.problem()->reason;
            EXPECT_EQ(store.problem()->setAside, c.renamed);
            EXPECT_FALSE(store.protectsExisting());
            ASSERT_TRUE(store.recoveredFrom());
            const std::string name = std::filesystem::path(*store.recoveredFrom()).filename();
            EXPECT_TRUE(name.starts_with("state-unreadable-") && name.ends_with(".json")) << name;
            // stoll stops at the first character that is no digit, so the ".json" after the number
            // need not be cut off.
            EXPECT_GE(std::stoll(name.substr(17)), seconds);
        }
        const auto aside = sys::statPath(*store.recoveredFrom(), false);
        ASSERT_TRUE(aside);
        if (c.renamed) {
            // A rename keeps the file's identity, while a copy would have a new one.
            EXPECT_EQ(aside->fileID, before->fileID) << "the file itself, not a copy";
            EXPECT_EQ(aside->type, before->type);
            EXPECT_FALSE(sys::statPath(state, false)) << "nothing is left where the state file was";
        } else {
            EXPECT_EQ(readFile(*store.recoveredFrom()), bytes);
            EXPECT_EQ(modeOf(*store.recoveredFrom()), 0600u);
        }
        EXPECT_EQ(store.backups(), std::vector<std::string>{*store.recoveredFrom()});

        // Saving must work again in each case, including those where a folder, a pipe or a link
        // stood at this path before.
        store.save(numberedState(2));
        store.flush();
        const auto written = sys::statPath(state, false);
        ASSERT_TRUE(written && written->isRegular());
        EXPECT_EQ(readFile(state), numberedState(2).encoded());
    }
}

// Records that one wrong field spoils are left out, and the whole file is kept as it was, so that the
// next save does not lose them for good.
TEST(Store, RecordsLeftOutAreCountedAndTheWholeFileIsKept) {
    TempDir tmp;
    LumaroState saved = numberedState(5);
    saved.held = {7, 8};
    ASSERT_GE(saved.routes.size(), 2u);
    ASSERT_GE(saved.history.size(), 1u);
    Json j = Json::parse(saved.encoded());
    // Three records are spoiled in three ways: an unknown mode, a missing matcher, and text where
    // a number belongs. That is two routes and one history entry, the counts expected below.
    j["routes"][0]["mode"] = "sometimes";
    j["routes"][1].erase("matcher");
    j["history"][0]["fileID"] = "seven";
    const std::string bytes = j.dump();
    writeFile(tmp / "state.json", bytes);

    Store store(tmp.path(), kNever);
    const LumaroState state = store.load("/home/ada");
    EXPECT_EQ(state.routes.size(), saved.routes.size() - 2);
    EXPECT_EQ(state.history.size(), saved.history.size() - 1);
    EXPECT_EQ(state.held, saved.held);
    ASSERT_TRUE(store.problem());
    EXPECT_EQ(store.problem()->droppedRoutes, 2u);
    EXPECT_EQ(store.problem()->droppedHistory, 1u);
    EXPECT_EQ(store.problem()->droppedHeld, 0u);
    // The file could be read, so it was copied and stayed in place; setAside is for files that
    // were renamed.
    EXPECT_FALSE(store.problem()->setAside);
    ASSERT_TRUE(store.recoveredFrom());
    EXPECT_EQ(readFile(*store.recoveredFrom()), bytes);
    EXPECT_FALSE(store.protectsExisting());

    store.save(state);
    store.flush();
    // The shorter state replaces the file, and from here on the left-out records exist only in the
    // copy.
    EXPECT_EQ(readFile(tmp / "state.json"), state.encoded());

    // A file read whole keeps no copy and reports nothing.
    Store again(tmp.path(), kNever);
    (void)again.load("/home/ada");
    EXPECT_FALSE(again.problem());
    // The second store made no copy, yet it lists the first one's: backups come from what is in
    // the folder, not from what one store remembers.
    EXPECT_EQ(again.backups(), std::vector<std::string>{*store.recoveredFrom()});
}

// Two starts within the same second each keep their own copy.
TEST(Store, ATakenBackupNameGivesTheNextOne) {
    TempDir tmp;
    const auto seconds = secondsSince1970(now());
    // Occupies the names for 32 consecutive seconds, from one before to thirty after, so the name
    // is taken whichever of these seconds the load falls in.
    for (auto s = seconds - 1; s <= seconds + 30; ++s)
        writeFile(tmp / ("state-unreadable-" + std::to_string(s) + ".json"), "older copy");
    writeFile(tmp / "state.json", "{broken");
    Store store(tmp.path(), kNever);
    (void)store.load("/home/ada");
    ASSERT_TRUE(store.recoveredFrom());
    EXPECT_FALSE(store.protectsExisting());
    // A taken name is not overwritten. The copy gets the suffix -2 before the extension.
    EXPECT_TRUE(store.recoveredFrom()->ends_with("-2.json")) << *store.recoveredFrom();
    EXPECT_EQ(readFile(*store.recoveredFrom()), "{broken");
}

// A write killed before its rename leaves its hidden temporary; the next load removes exactly those,
// and nothing that merely looks like one.
TEST(Store, LoadRemovesTheTemporariesOfKilledWritesAndNothingElse) {
    TempDir tmp;
    const std::string uuid = Uuid::random().string();
    const std::string debris = ".state.json." + uuid + ".tmp";
    std::string lower = uuid;
    // The lambda takes an unsigned char because tolower is undefined for negative values other
    // than EOF, which a plain char could give.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char ch) { return std::tolower(ch); });
    writeFile(tmp / debris, std::string(4096, 'x'));
    writeFile(tmp / (".state.json." + Uuid::random().string() + ".tmp"), "");
    // The position matters: the last two names become a folder and a link below, so new plain-file
    // names have to go before them.
    const std::vector<std::string> kept = {
        ".inflight.json." + uuid + ".tmp", // another file's: its owner sweeps it
        ".state.json." + lower + ".tmp",   // never a name of ours
        ".state.json.not-a-uuid.tmp",
        "state.json." + uuid + ".tmp",
        ".state.json." + uuid + ".tmp.orig",
        ".state.json." + Uuid::random().string() + ".tmp", // a folder of that name
        ".state.json." + Uuid::random().string() + ".tmp", // a link of that name
    };
    // Stops before the last two of the seven names. Adding 2 to i, instead of subtracting from the
    // size, avoids wrapping round below zero.
    for (std::size_t i = 0; i + 2 < kept.size(); ++i)
        writeFile(tmp / kept[i], "keep");
    test::makeFolders(tmp / kept[kept.size() - 2]);
    // Points at a temporary that the load removes. The link itself must stay, even though it then
    // leads nowhere.
    ASSERT_EQ(::symlink(debris.c_str(), (tmp / kept.back()).c_str()), 0);
    writeFile(tmp / "state.json", numberedState(1).encoded());

    Store store(tmp.path(), kNever);
    EXPECT_EQ(store.load("/home/ada").routes, numberedState(1).routes);
    // The two true temporaries are missing from this list, while everything in kept and the state
    // file must still be there.
    std::vector<std::string> expected = kept;
    expected.push_back("state.json");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(tmp.path()), expected);
}

// The state read ahead while the application starts is what the store loads, but only while the file
// is still the one read: a save made in between (by a copy that was just quitting) is read anew.
TEST(Store, TakesTheStateReadAheadOnlyWhileTheFileIsStillTheOneRead) {
    for (const bool savedMeanwhile : {false, true}) {
        SCOPED_TRACE(savedMeanwhile ? "saved again after it was read" : "as it was read");
        TempDir tmp;
        const std::string folder = tmp.mkdirs("data");
        const std::string path = folder + "/state.json";
        LumaroState saved = LumaroState::fresh(tmp.path());
        writeFile(path, Json(saved).dump());
        // Changed in memory only: the file on disk still says false. This flag later tells which
        // of the two versions was loaded.
        saved.welcomed = true;

        const auto self = std::this_thread::get_id();
        int readsHere = 0;
        sys::ScopedCalls calls;
        calls->open = [&, real = sys::systemCalls().open](const char* p, int flags, mode_t mode) {
            // Counts opens of the state file on the test's own thread, leaving out those made
            // while reading ahead elsewhere. The thread is compared first, so the plain int is
            // touched by this thread alone.
            if (std::this_thread::get_id() == self && path == p) ++readsHere;
            return real(p, flags, mode);
        };
        // The load's look at the file comes after the reading ahead is over: the save lands just then.
        calls->statx = [&, real = sys::systemCalls().statx](int dir, const char* p, int flags, unsigned mask,
                                                            struct statx* out) {
            if (savedMeanwhile && std::this_thread::get_id() == self && path == p) {
                // Written beside the file and renamed over it, so the path then leads to a
                // different file, as after a real save.
                writeFile(path + ".new", Json(saved).dump());
                std::filesystem::rename(path + ".new", path);
            }
            return real(dir, p, flags, mask, out);
        };
        // Started once both replacements are in place, so the calls made while reading ahead go
        // through them too.
        StatePreread::start(path);
        Store store(folder, 0s);
        EXPECT_EQ(store.load(tmp.path()).welcomed, savedMeanwhile);
        // No open on this thread means the state came from the reading ahead; one open means that
        // result was discarded and the file read anew.
        EXPECT_EQ(readsHere, savedMeanwhile ? 1 : 0);
        EXPECT_FALSE(store.problem());
    }
}

// However a state file is spoiled, reading its history apart and last gives what reading the file whole
// gives: the same state, the same reason and counts, and one copy of the file, read ahead or not.
TEST(Store, AHistoryReadLastGivesWhatAWholeReadingGives) {
    const std::string intact = numberedState(36).encoded();
    // Found by text, so the numbered state must have at least one history entry and be written
    // without spaces. Its offset is used for the cuts and replacements below.
    const std::size_t history = intact.find("\"history\":[{");
    ASSERT_NE(history, std::string::npos);
    const auto edited = [&](const std::function<void(Json&)>& edit) {
        Json j = Json::parse(intact);
        edit(j);
        return j.dump();
    };
    // Searches from the history on and leaves the first skip bytes of the match alone. With
    // "name":" and skip 8, the whole match stays and nothing is removed, so the byte 0xFF is
    // inserted just behind the opening quote.
    const auto replaced = [&](std::string_view what, std::string_view with, std::size_t skip = 0) {
        std::string bytes = intact;
        return bytes.replace(bytes.find(what, history) + skip, what.size() - skip, with);
    };
    const std::pair<const char*, std::string> cases[] = {
        {"intact", intact},
        {"a comma missing in the history", replaced("},{", "}{")},
        {"cut off in the history", intact.substr(0, history + 300)},
        {"a name in the history not UTF-8", replaced("\"name\":\"", "\xff", 8)},
        {"a history that is no list", edited([](Json& j) { j["history"] = "many"; })},
        {"entries and a route left out",
         edited([](Json& j) {
             // Spoils two history entries and one route, so both parts of the reading have
             // something to drop and the counts must come together in one report.
             j["history"][2]["fileID"] = "seven";
             j["history"][5].erase("to");
             j["routes"][0]["mode"] = "sometimes";
         })},
        {"a null history", edited([](Json& j) { j["history"] = nullptr; })},
        {"a history inside a route", edited([](Json& j) { j["routes"][0]["history"] = j["history"]; })},
        {"two histories, the last empty", intact.substr(0, intact.size() - 1) + ",\"history\":[]}"},
    };
    for (const auto& [what, bytes] : cases) {
        for (const bool readAhead : {false, true}) {
            SCOPED_TRACE(std::string(what) + (readAhead ? ", read ahead" : ""));
            // The yardstick: the same bytes read whole from memory, with no store or file
            // involved.
            const StateReading whole = LumaroState::read(bytes);
            TempDir tmp;
            writeFile(tmp / "state.json", bytes);
            if (readAhead) StatePreread::start(tmp / "state.json");
            Store store(tmp.path(), kNever);
            LumaroState state = store.loadAllButHistory("/home/ada");
            // The history may be left for later in just these three cases. In the others the text
            // is damaged, the history is null or no list, or the key comes twice, and the first
            // call settles everything.
            EXPECT_EQ(store.historyPending(), std::string_view(what) == "intact" ||
                                                  std::string_view(what) == "entries and a route left out" ||
                                                  std::string_view(what) == "a history inside a route");
            if (store.historyPending()) {
                EXPECT_TRUE(state.history.empty());
                // Replaces the empty list the first call gave; after this nothing is pending any
                // more.
                state.history = store.loadHistory();
                EXPECT_FALSE(store.historyPending());
            }
            if (whole.state)
                EXPECT_EQ(state, *whole.state);
            else
                EXPECT_TRUE(state.history.empty() && state.routes.size() == 4u) << "a fresh state";
            // A file also counts as spoiled when it gave a state but lost records on the way.
            const bool spoiled = !whole.state || whole.dropped() > 0;
            // Asserted, because the checks below dereference the problem.
            ASSERT_EQ(store.problem().has_value(), spoiled);
            // One copy at most, even where the first part drops a route and the second part drops
            // history entries.
            EXPECT_EQ(store.backups().size(), spoiled ? 1u : 0u);
            if (!spoiled) continue;
            EXPECT_EQ(store.problem()->reason, whole.state ? "some of its records could not be read" : whole.problem);
            EXPECT_EQ(store.problem()->droppedRoutes, whole.droppedRoutes);
            EXPECT_EQ(store.problem()->droppedHistory, whole.droppedHistory);
            // The copy holds the bytes as they were on disk, dropped records included.
            EXPECT_EQ(readFile(store.backups().front()), bytes);
            EXPECT_FALSE(store.protectsExisting());
        }
    }
}
