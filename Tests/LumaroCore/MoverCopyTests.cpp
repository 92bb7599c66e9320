/*
 * Runs moves that a plain rename cannot do, so the file is copied to a temporary in the
 * destination folder, the temporary gets the final name, and the source is then set aside and
 * deleted. Some tests use a second device; the others answer EXDEV to the rename of the source,
 * which forces the same path inside one temporary directory. Faults and outside interference come
 * in through replaced system calls, which hold while their scope object lives, and through the
 * mover's hooks. The outcome is read from the source, the destination folder, the journal and the
 * returned path or error.
 */
#include "Helpers/MoverFiles.h"
#include "LumaroCore/Moving/Mover.h"
#include "LumaroCore/Records/MoveError.h"
#include "Platform/System/FileCopy.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/Sys.h"
#include "Support/OtherDevice.h"
#include "Support/TempDir.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

using namespace lumaro;
using test::namesIn;
using test::readFile;
using test::TempDir;
using test::thrownBy;

namespace {

bool isTemporaryName(const std::string& name) {
    return name.starts_with(".lumaro-") && name.ends_with(".partial");
}

// Three chunks of the buffered copy and then some.
const size_t kSize = (3u << 20) + 4321;

} // namespace

TEST(MoverAcrossDevices, CopiesWithProgressKeepsWhatTheFileCarriesAndRemovesTheSource) {
    if (const auto why = test::OtherDeviceDir::unavailable()) GTEST_SKIP() << *why;
    TempDir tmp;
    test::OtherDeviceDir other;
    const std::string contents = test::patternBytes(kSize, 7);
    const std::string source = tmp.write("Downloads/Holiday.mov", contents);
    ::chmod(source.c_str(), 0640);
    // Not each file system takes user attributes, so the check further down runs only if this one
    // was set. The length 19 leaves out the terminating zero.
    const bool hasAttributes =
        ::setxattr(source.c_str(), "user.xdg.origin.url", "https://a.example/h", 19, 0) == 0;
    // Access time first, then modification time. The odd nanoseconds make a copy that keeps whole
    // seconds only fail the check.
    const timespec times[2] = {{1'600'000'000, 5}, {1'500'000'000, 123'456'789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    // Occupies the wanted name, so the move has to choose another one and leave this file as it
    // is.
    test::writeFile(other / "Videos/Holiday.mov", "already there");
    InflightJournal journal(tmp / "data/inflight.json");
    MoveProgress progress;

    const Mover::Placed moved =
        Mover::move(test::into(source, other / "Videos", true), test::with(&journal, &progress));
    const std::string& placed = moved.path;

    // The number goes before the extension: Holiday.mov is taken, so the file becomes Holiday
    // 2.mov.
    EXPECT_EQ(placed, other / "Videos/Holiday 2.mov");
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 3 MiB.
    EXPECT_TRUE(readFile(placed) == contents) << "the copy differs from the source";
    EXPECT_FALSE(std::filesystem::exists(source));
    EXPECT_EQ(readFile(other / "Videos/Holiday.mov"), "already there");
    EXPECT_EQ(namesIn(other / "Videos"), (std::vector<std::string>{"Holiday 2.mov", "Holiday.mov"}));
    const auto stat = sys::statPath(placed);
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->mode & 07777, 0640u);
    EXPECT_EQ(stat->modified.tv_sec, 1'500'000'000);
    EXPECT_EQ(stat->modified.tv_nsec, 123'456'789);
    if (hasAttributes) {
        char value[64];
        const ssize_t n = ::getxattr(placed.c_str(), "user.xdg.origin.url", value, sizeof value);
        // getxattr returns -1 on failure; raised to 0 it gives an empty string and a plain
        // mismatch, where the cast alone would ask for a huge length.
        EXPECT_EQ(std::string(value, static_cast<size_t>(std::max<ssize_t>(n, 0))), "https://a.example/h");
    }
    EXPECT_EQ(moved.identity, stat->identity()) << "the identity of the file placed, for its history entry";
    EXPECT_EQ(progress.total(), static_cast<std::int64_t>(kSize));
    EXPECT_EQ(progress.copied(), static_cast<std::int64_t>(kSize));
    EXPECT_EQ(progress.fraction(), 1.0);
    EXPECT_TRUE(journal.pending().empty());
    // Read from disk as well, since a list emptied only in memory would be found again by the next
    // journal opened on this file.
    EXPECT_EQ(readFile(tmp / "data/inflight.json"), "[]");

    // And back again by undo, to the folder it came from.
    MoveRecord record;
    record.from = source;
    record.to = placed;
    // undo is given the identity of the placed file along with its path. The way back crosses the
    // devices again, so it is a second full copy with its own progress.
    record.fileID = stat->fileID;
    record.device = stat->device;
    MoveProgress back;
    EXPECT_EQ(Mover::undo(record, test::with(&journal, &back)).path, source);
    EXPECT_TRUE(readFile(source) == contents);
    EXPECT_FALSE(std::filesystem::exists(placed));
    EXPECT_EQ(back.fraction(), 1.0);
    EXPECT_TRUE(journal.pending().empty());
}

TEST(MoverAcrossDevices, ACancelStopsTheCopyAndLeavesTheSourceWhereItWas) {
    if (const auto why = test::OtherDeviceDir::unavailable()) GTEST_SKIP() << *why;
    // The second round cancels before the move has set the total, so the cancel has to survive the
    // start.
    for (const bool beforeStart : {false, true}) {
        SCOPED_TRACE(beforeStart ? "cancelled before the copy began" : "cancelled after the first chunk");
        TempDir tmp;
        test::OtherDeviceDir other;
        const std::string contents = test::patternBytes(kSize, 8);
        const std::string source = tmp.write("Downloads/Holiday.mov", contents);
        InflightJournal journal(tmp / "data/inflight.json");
        MoveProgress progress;
        if (beforeStart) progress.cancel();
        int chunks = 0;
        sys::ScopedCalls calls;
        // The user presses Stop while the first chunk is on its way.
        calls->pwrite = [&, real = sys::systemCalls().pwrite](int fd, const void* buf, size_t n, off_t off) {
            const ssize_t wrote = real(fd, buf, n, off);
            if (wrote > 0 && ++chunks == 1) progress.cancel();
            return wrote;
        };
        // The copy may go through copy_file_range or through pwrite, so chunks are counted in
        // both.
        calls->copyFileRange = [&, real = sys::systemCalls().copyFileRange](
                                   int in, off_t* offIn, int out, off_t* offOut, size_t len, unsigned flags) {
            // Capped at 1 MiB because one call might otherwise take over all 3,150,049 bytes, and
            // the cancel would come after the last of them.
            const ssize_t wrote = real(in, offIn, out, offOut, std::min<size_t>(len, 1u << 20), flags);
            if (wrote > 0 && ++chunks == 1) progress.cancel();
            return wrote;
        };

        EXPECT_EQ(thrownBy([&] {
                      (void)Mover::move(test::into(source, other / "Videos", true),
                                        test::with(&journal, &progress));
                  }),
                  MoveError::cancelled(source));
        // This is 1 for the early cancel too: the flag is looked at when a chunk is reported, so
        // the first chunk is still written.
        EXPECT_EQ(chunks, 1) << "the copy stops at the report after the first chunk";
        EXPECT_LT(progress.copied(), progress.total());
        EXPECT_TRUE(readFile(source) == contents);
        EXPECT_TRUE(namesIn(other / "Videos").empty());
        EXPECT_TRUE(journal.pending().empty());
        EXPECT_EQ(readFile(tmp / "data/inflight.json"), "[]");
    }
}

// The temporary is in the journal, with its identity, for as long as it exists under its name.
TEST(MoverAcrossDevices, TheJournalListsTheIdentifiedTemporaryWhileItIsWritten) {
    TempDir tmp;
    const std::string source = tmp.write("Downloads/a.txt", "data");
    const std::string folder = tmp.mkdirs("Documents");
    InflightJournal journal(tmp / "data/inflight.json");
    std::vector<InflightJournal::Entry> seen;
    std::optional<sys::FileStat> temporary;
    Mover::Hooks hooks;
    hooks.copy = [&](int in, int out) {
        // Runs when the temporary is already open for writing, which is the moment to look: once
        // the move returns, the entry and the temporary's name are gone.
        seen = journal.pending();
        if (seen.size() == 1) temporary = sys::statPath(seen[0].path);
        return sys::copyFile(in, out, nullptr);
    };
    sys::ScopedCalls calls;
    // Another mount of the same file system, as far as the rename is concerned.
    calls->renameat2 = [&, real = sys::systemCalls().renameat2](int a, const char* from, int b,
                                                                const char* to, unsigned flags) {
        // Refuses only the rename of the source; the later rename of the temporary to a.txt has to
        // get through.
        if (std::string_view(from) == source) {
            errno = EXDEV;
            return -1;
        }
        return real(a, from, b, to, flags);
    };
    EXPECT_EQ(Mover::move(test::into(source, folder, true), test::with(&journal, nullptr, hooks)).path,
              folder + "/a.txt");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].placeholder);
    EXPECT_EQ(std::filesystem::path(seen[0].path).parent_path(), folder);
    EXPECT_TRUE(isTemporaryName(std::filesystem::path(seen[0].path).filename().string())) << seen[0].path;
    ASSERT_TRUE(temporary) << "the temporary exists under its name while written";
    EXPECT_EQ(seen[0].identity, temporary->identity());
    // The same identity before and after shows that the temporary was renamed into place and not
    // copied a second time.
    EXPECT_EQ(Mover::identity(folder + "/a.txt"), temporary->identity()) << "the temporary became the file";
    EXPECT_TRUE(journal.pending().empty());
}

// Whatever fails, and whenever: the source stays as it is, nothing of the move is left in the
// destination folder, the journal is empty, and the error says what went wrong.
TEST(MoverAcrossDevices, EveryFailureKeepsTheSourceAndLeavesNoTemporary) {
    // What a case needs to build its fault and its expected error. The hooks keep copies of it,
    // and its two pointers still reach the journal and progress of the running round.
    struct Setting {
        std::string source, folder, journalFile, contents;
        InflightJournal* journal;
        MoveProgress* progress;
    };
    // A call on a descriptor in the destination folder (the temporary), or on the folder itself.
    const auto inFolder = [](const Setting& s, int fd) {
        // The slash keeps out the folder itself and neighbours whose name merely begins the same
        // way.
        return test::pathOf(fd).starts_with(s.folder + "/");
    };
    const auto isFolder = [](const Setting& s, int fd) { return test::pathOf(fd) == s.folder; };
    const auto& real = sys::systemCalls();
    using Install = std::function<void(sys::Calls&, const Setting&, Mover::Hooks&)>;
    using Expect = std::function<MoveError(const Setting&)>;
    // One fault: install puts it in place before the move, and error builds the expected error
    // from this round's paths, which are new each time.
    struct Case {
        const char* name;
        Install install;
        Expect error;
        const char* sourceAfter = nullptr; // what the source path holds afterwards, when not the source
    };
    // Writes into the destination folder fail once `after` bytes went in.
    const auto diskFullAfter = [&real](sys::Calls& c, const Setting& s, size_t after) {
        // Shared by both replaced calls, so the limit holds over the two together, and kept alive
        // by them after this function has returned.
        auto done = std::make_shared<size_t>(0);
        c.pwrite = [&real, done, after, folder = s.folder](int fd, const void* buf, size_t n,
                                                           off_t off) -> ssize_t {
            if (!test::pathOf(fd).starts_with(folder + "/")) return real.pwrite(fd, buf, n, off);
            if (*done >= after) {
                errno = ENOSPC;
                return -1;
            }
            const ssize_t wrote = real.pwrite(fd, buf, n, off);
            if (wrote > 0) *done += static_cast<size_t>(wrote);
            return wrote;
        };
        c.copyFileRange = [&real, done, after](int in, off_t* offIn, int out, off_t* offOut, size_t len,
                                               unsigned flags) -> ssize_t {
            if (*done >= after) {
                errno = ENOSPC;
                return -1;
            }
            // Pieces of 512 KiB make the fault strike midway: with a limit of 1 MiB two calls
            // succeed, the third finds 1,048,576 bytes done and fails with ENOSPC.
            const ssize_t wrote =
                real.copyFileRange(in, offIn, out, offOut, std::min<size_t>(len, 1u << 19), flags);
            if (wrote > 0) *done += static_cast<size_t>(wrote);
            return wrote;
        };
    };
    // Flushes of the descriptors `which` picks fail.
    const auto flushFails = [&real](std::function<bool(const Setting&, int)> which) -> Install {
        return [&real, which](sys::Calls& c, const Setting& s, Mover::Hooks&) {
            c.fsync = [&real, which, s](int fd) {
                if (which(s, fd)) {
                    errno = EIO;
                    return -1;
                }
                return real.fsync(fd);
            };
        };
    };
    // Replaces the whole copy step, so nothing is written. With error 0 the copy fails while errno
    // is 0, and the move is expected to report EIO in its place.
    const auto copyFailsWith = [](int error) -> Install {
        return [error](sys::Calls&, const Setting&, Mover::Hooks& hooks) {
            hooks.copy = [error](int, int) {
                errno = error;
                return -1;
            };
        };
    };
    // Every name in the destination folder is refused with `error`.
    const auto namingFailsWith = [&real](int error) -> Install {
        return [&real, error](sys::Calls& c, const Setting& s, Mover::Hooks&) {
            c.renameat2 = [&real, s, error](int a, const char* from, int b, const char* to, unsigned flags) {
                // This function takes the place of the rename set up for each round, so it has to
                // refuse the source with EXDEV itself.
                if (std::string_view(from) == s.source) {
                    errno = EXDEV;
                    return -1;
                }
                if (b != AT_FDCWD && test::pathOf(b) == s.folder) {
                    errno = error;
                    return -1;
                }
                return real.renameat2(a, from, b, to, flags);
            };
        };
    };
    // The source's own folder refuses to let it be set aside (`rename`) or removed (`unlink`).
    const auto sourceRemovalFailsWith = [&real](const char* call, int error) -> Install {
        return [&real, call, error](sys::Calls& c, const Setting&, Mover::Hooks&) {
            const auto parked = [](const char* name) { return std::string_view(name).ends_with(".parked"); };
            if (std::string_view(call) == "rename") {
                // previous is copied before the new function is assigned, so the EXDEV answer for
                // the source stays in force. Only renames to a .parked name fail; putting a file
                // back, where such a name is the origin, still works.
                c.renameat2 = [&real, parked, error, previous = c.renameat2](int a, const char* from, int b,
                                                                             const char* to, unsigned f) {
                    if (!parked(to)) return previous(a, from, b, to, f);
                    errno = error;
                    return -1;
                };
            } else {
                // Limited to .parked names, so removing the temporary or withdrawing the placed
                // copy is not disturbed.
                c.unlinkat = [&real, parked, error](int dir, const char* name, int flags) {
                    if (!parked(name)) return real.unlinkat(dir, name, flags);
                    errno = error;
                    return -1;
                };
            }
        };
    };
    // Another file takes the source's name.
    const auto replaceSource = [](const Setting& s) {
        // Written beside the source and renamed over it, so the path changes to a different file
        // in one step; overwriting in place would keep the identity. The rename also leaves no
        // .new file for the listing of Downloads to trip over.
        test::writeFile(s.source + ".new", "replacement");
        std::filesystem::rename(s.source + ".new", s.source);
    };
    // The expected errors show which path is blamed: trouble writing the copy names the folder,
    // trouble taking the name gives the full destination path, and trouble with the source or the
    // journal names the source. EACCES turns into notPermitted, EPERM on the source into locked,
    // and the other numbers stay in failed.
    const Case cases[] = {
        {"the disk fills up midway",
         [&](sys::Calls& c, const Setting& s, Mover::Hooks&) { diskFullAfter(c, s, 1u << 20); },
         [](const Setting& s) { return MoveError::failed(s.folder, ENOSPC); }},
        {"no temporary can be made",
         [&real](sys::Calls& c, const Setting& s, Mover::Hooks&) {
             c.open = [&real, folder = s.folder](const char* path, int flags, mode_t mode) {
                 // Catches both ways of making a temporary: a nameless one is opened through the
                 // folder's own path, a named one below it.
                 if (std::string_view(path).starts_with(folder) && (flags & (O_CREAT | O_TMPFILE))) {
                     errno = ENOSPC;
                     return -1;
                 }
                 return real.open(path, flags, mode);
             };
         },
         [](const Setting& s) { return MoveError::failed(s.folder, ENOSPC); }},
        {"the copy does not reach the disk", flushFails(inFolder),
         [](const Setting& s) { return MoveError::failed(s.folder, EIO); }},
        {"closing the copy fails",
         [&](sys::Calls& c, const Setting& s, Mover::Hooks&) {
             c.close = [&, s](int fd) {
                 // The path is looked up before the close, while the descriptor still has one. The
                 // descriptor is then really closed, so the fault is the reported EIO and not a
                 // leak.
                 const bool ours = inFolder(s, fd);
                 const int result = real.close(fd);
                 if (!ours) return result;
                 errno = EIO;
                 return -1;
             };
         },
         [](const Setting& s) { return MoveError::failed(s.folder, EIO); }},
        {"the copy fails without saying why", copyFailsWith(0),
         [](const Setting& s) { return MoveError::failed(s.folder, EIO); }},
        {"the copy is refused", copyFailsWith(EACCES),
         [](const Setting& s) { return MoveError::notPermitted(s.folder); }},
        {"the source grows while it is copied",
         [](sys::Calls&, const Setting& s, Mover::Hooks& hooks) {
             hooks.copy = [s](int in, int out) {
                 // The copy itself succeeds and returns its own result; the change comes
                 // afterwards, so the move can only find it by looking at the source again.
                 const int result = sys::copyFile(in, out, nullptr);
                 test::writeFile(s.source, s.contents + "more");
                 return result;
             };
         },
         [](const Setting& s) { return MoveError::changed(s.source); }, "grown"},
        {"the copy is stopped",
         [](sys::Calls&, const Setting& s, Mover::Hooks& hooks) {
             hooks.copy = [s](int in, int out) {
                 // The copy below is not handed the progress, so it runs to its end and the stop
                 // must be noticed after it returns.
                 s.progress->cancel();
                 return sys::copyFile(in, out, nullptr);
             };
         },
         [](const Setting& s) { return MoveError::cancelled(s.source); }},
        {"the source is swapped before it is opened",
         [&](sys::Calls& c, const Setting& s, Mover::Hooks&) {
             c.open = [&real, &replaceSource, s](const char* path, int flags, mode_t mode) {
                 // The replacement is written under the name with .new, which does not match here,
                 // so the swap cannot set itself off again.
                 if (std::string_view(path) == s.source) replaceSource(s);
                 return real.open(path, flags, mode);
             };
         },
         [](const Setting& s) { return MoveError::changed(s.source); }, "replacement"},
        {"the name cannot be taken", namingFailsWith(EIO),
         [](const Setting& s) { return MoveError::failed(s.folder + "/Report.pdf", EIO); }},
        {"the name is not ours to take", namingFailsWith(EACCES),
         [](const Setting& s) { return MoveError::notPermitted(s.folder + "/Report.pdf"); }},
        {"the folder does not reach the disk", flushFails(isFolder),
         [](const Setting& s) { return MoveError::failed(s.folder, EIO); }},
        {"the source is modified after it was checked",
         [](sys::Calls&, const Setting& s, Mover::Hooks& hooks) {
             hooks.beforeCommit = [s](const std::string&) {
                 if (s.journal->pending().empty()) return; // the rename tried first, before any copy
                 // Written in place: file number and size stay the same, so neither of them gives
                 // the change away.
                 const int fd = ::open(s.source.c_str(), O_WRONLY | O_CLOEXEC);
                 (void)!::pwrite(fd, "X", 1, 0);
                 ::close(fd);
             };
         },
         [](const Setting& s) { return MoveError::changed(s.source); }, "first byte changed"},
        {"the source is replaced after it was checked",
         [&replaceSource](sys::Calls&, const Setting& s, Mover::Hooks& hooks) {
             hooks.beforeCommit = [&replaceSource, s](const std::string&) {
                 // The hook also runs before the first, plain rename, when the journal is still
                 // empty; a swap then would come before the copy.
                 if (!s.journal->pending().empty()) replaceSource(s);
             };
         },
         [](const Setting& s) { return MoveError::changed(s.source); }, "replacement"},
        {"the journal cannot be written",
         [&real](sys::Calls& c, const Setting& s, Mover::Hooks&) {
             // Goes by the folder and not the journal's own file name, so a write through a
             // neighbouring file is refused as well.
             c.write = [&real, data = std::filesystem::path(s.journalFile).parent_path().string()](
                           int fd, const void* buf, size_t n) -> ssize_t {
                 if (!test::pathOf(fd).starts_with(data + "/")) return real.write(fd, buf, n);
                 errno = ENOSPC;
                 return -1;
             };
         },
         [](const Setting& s) { return MoveError::failed(s.source, ENOSPC); }},
        {"the source is rewritten in place and its times put back",
         [](sys::Calls&, const Setting& s, Mover::Hooks& hooks) {
             hooks.copy = [s](int in, int out) {
                 const int result = sys::copyFile(in, out, nullptr);
                 const auto before = sys::statPath(s.source);
                 // Past the clock's granularity, so the change is seen in the status-change time.
                 std::this_thread::sleep_for(std::chrono::milliseconds(20));
                 const int fd = ::open(s.source.c_str(), O_WRONLY | O_CLOEXEC);
                 (void)!::pwrite(fd, "X", 1, 0);
                 // Size, file number and modification time are then as before. A program cannot
                 // set the status-change time, so that is the trace left in the file's status.
                 const timespec times[2] = {before->accessed, before->modified};
                 ::futimens(fd, times);
                 ::close(fd);
                 return result;
             };
         },
         [](const Setting& s) { return MoveError::changed(s.source); }, "first byte changed"},
        {"the source cannot be set aside", sourceRemovalFailsWith("rename", EPERM),
         [](const Setting& s) { return MoveError::locked(s.source); }},
        {"the source cannot be deleted", sourceRemovalFailsWith("unlink", EPERM),
         [](const Setting& s) { return MoveError::locked(s.source); }},
        {"deleting the source fails", sourceRemovalFailsWith("unlink", EBUSY),
         [](const Setting& s) { return MoveError::failed(s.source, EBUSY); }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Everything is made anew for each case, and calls is destroyed at the end of the round,
        // so one fault does not reach into the next.
        TempDir tmp;
        InflightJournal journal(tmp / "data/inflight.json");
        MoveProgress progress;
        Setting s{.source = tmp / "Downloads/Report.pdf",
                  .folder = tmp.mkdirs("Documents"),
                  .journalFile = tmp / "data/inflight.json",
                  .contents = test::patternBytes(kSize, 9),
                  .journal = &journal,
                  .progress = &progress};
        test::writeFile(s.source, s.contents);
        Mover::Hooks hooks;
        sys::ScopedCalls calls;
        // The destination counts as another volume: the rename of the source refuses.
        calls->renameat2 = [&real, source = s.source](int a, const char* from, int b, const char* to,
                                                      unsigned f) {
            if (std::string_view(from) == source) {
                errno = EXDEV;
                return -1;
            }
            return real.renameat2(a, from, b, to, f);
        };
        // Comes after the rename above is replaced, so that a case can build on it or put its own
        // in its place.
        each.install(*calls, s, hooks);

        const MoveError error = thrownBy([&] {
            (void)Mover::move(test::into(s.source, s.folder, true), test::with(&journal, &progress, hooks));
        });
        calls->close = real.close; // back to honest calls before looking
        calls->open = real.open;
        EXPECT_EQ(error, each.error(s)) << error.sentence();
        const std::string now = readFile(s.source);
        // “grown” and “first byte changed” are labels for contents worked out from the original;
        // another non-null value is the literal text expected.
        if (!each.sourceAfter) {
            EXPECT_TRUE(now == s.contents) << "the source was changed";
        } else if (std::string_view(each.sourceAfter) == "grown") {
            EXPECT_TRUE(now == s.contents + "more");
        } else if (std::string_view(each.sourceAfter) == "first byte changed") {
            EXPECT_TRUE(now == "X" + s.contents.substr(1));
        } else {
            EXPECT_EQ(now, each.sourceAfter);
        }
        EXPECT_TRUE(namesIn(s.folder).empty())
            << "left behind: " << ::testing::PrintToString(namesIn(s.folder));
        // Report.pdf alone also means that no .parked file was left beside it.
        EXPECT_EQ(namesIn(tmp / "Downloads"), std::vector<std::string>{"Report.pdf"});
        EXPECT_TRUE(journal.pending().empty());
        // The file need not exist: in the case where journal writes fail it may never have been
        // made.
        if (std::filesystem::exists(s.journalFile)) {
            EXPECT_EQ(readFile(s.journalFile), "[]");
        }
    }
}

// Another program puts a new file under the source's name (a browser finishing a second download of
// that name) just as the move takes its source away, or just as it deletes it: the new file stays.
TEST(MoverAcrossDevices, ANewFileUnderTheSourcesNameIsNeverDeleted) {
    enum class Moment { takingAway, deleting };
    for (const Moment moment : {Moment::takingAway, Moment::deleting}) {
        SCOPED_TRACE(moment == Moment::takingAway ? "as the source is taken away" : "as it is deleted");
        TempDir tmp;
        const std::string folder = tmp.mkdirs("Documents");
        const std::string contents = test::patternBytes(kSize, 3);
        const std::string source = tmp.write("Downloads/Report.pdf", contents);
        InflightJournal journal(tmp / "data/inflight.json");
        bool replaced = false;
        const auto replace = [&] {
            // Acts once, however many of the replaced calls run into it.
            if (std::exchange(replaced, true)) return;
            test::writeFile(tmp / "Downloads/incoming", "second download");
            std::filesystem::rename(tmp / "Downloads/incoming", source);
        };
        const auto isParked = [](const char* name) { return std::string_view(name).ends_with(".parked"); };
        const auto& real = sys::systemCalls();
        sys::ScopedCalls calls;
        calls->renameat2 = [&](int a, const char* from, int b, const char* to, unsigned flags) {
            if (std::string_view(from) == source) {
                errno = EXDEV; // the destination counts as another volume
                return -1;
            }
            // The swap comes just before the real rename, so it is the new file that gets the
            // .parked name. The move has to notice that and give it its name back.
            if (moment == Moment::takingAway && isParked(to)) replace();
            return real.renameat2(a, from, b, to, flags);
        };
        // Whatever call takes the source away, by path or through its folder.
        calls->unlink = [&](const char* path) {
            if (moment == Moment::takingAway && std::string_view(path) == source) replace();
            return real.unlink(path);
        };
        calls->unlinkat = [&](int dir, const char* name, int flags) {
            // By now the copied file has its .parked name and the source's name is free, so the
            // new file lands there and the deletion, which goes by the .parked name, misses it.
            if (moment == Moment::deleting && isParked(name)) replace();
            return real.unlinkat(dir, name, flags);
        };

        if (moment == Moment::takingAway) {
            // The file that was copied is gone from under the move: the copy is withdrawn.
            EXPECT_EQ(thrownBy([&] {
                          (void)Mover::move(test::into(source, folder, true), test::with(&journal, nullptr));
                      }),
                      MoveError::changed(source));
            EXPECT_TRUE(namesIn(folder).empty());
        } else {
            // Here the move succeeds, since the file it deletes is still the one it copied.
            EXPECT_EQ(Mover::move(test::into(source, folder, true), test::with(&journal, nullptr)).path,
                      folder + "/Report.pdf");
            EXPECT_TRUE(readFile(folder + "/Report.pdf") == contents);
        }
        // Guards against a test that passes because the moment never came.
        EXPECT_TRUE(replaced);
        EXPECT_EQ(readFile(source), "second download");
        EXPECT_EQ(namesIn(tmp / "Downloads"), std::vector<std::string>{"Report.pdf"});
        EXPECT_TRUE(journal.pending().empty());
        EXPECT_EQ(readFile(tmp / "data/inflight.json"), "[]");
    }
}

// A source set aside that can neither be deleted nor take its name again stays listed for the next
// sweep, and the copy stays too, so the file is never only under a hidden name without its copy; the
// sweep then finishes the move, so the file is in one place only.
TEST(MoverAcrossDevices, ASourceThatCannotGoBackStaysListedForTheSweepBesideItsCopy) {
    TempDir tmp;
    const std::string folder = tmp.mkdirs("Documents");
    const std::string contents = test::patternBytes(kSize, 4);
    const std::string source = tmp.write("Downloads/Report.pdf", contents);
    const std::string journalFile = tmp / "data/inflight.json";
    InflightJournal journal(journalFile);
    const auto isParked = [](const char* name) { return std::string_view(name).ends_with(".parked"); };
    const auto& real = sys::systemCalls();
    {
        sys::ScopedCalls calls;
        calls->renameat2 = [&](int a, const char* from, int b, const char* to, unsigned flags) {
            if (std::string_view(from) == source || isParked(from)) {
                // The first answer forces the copy; the second blocks the way back from the
                // .parked name.
                errno = std::string_view(from) == source ? EXDEV : EIO;
                return -1;
            }
            return real.renameat2(a, from, b, to, flags);
        };
        calls->unlinkat = [&](int dir, const char* name, int flags) {
            if (!isParked(name)) return real.unlinkat(dir, name, flags);
            // The parked source cannot be deleted, which is what makes the move try to put it
            // back.
            errno = EBUSY;
            return -1;
        };
        // The EIO from the failed return is reported, not the EBUSY that came first.
        EXPECT_EQ(thrownBy([&] {
                      (void)Mover::move(test::into(source, folder, true), test::with(&journal, nullptr));
                  }),
                  MoveError::failed(source, EIO));
    }
    EXPECT_TRUE(readFile(folder + "/Report.pdf") == contents);
    EXPECT_FALSE(std::filesystem::exists(source));
    ASSERT_EQ(journal.moves().size(), 1u);
    EXPECT_EQ(journal.moves()[0].source, source);
    EXPECT_EQ(journal.moves()[0].committed, "Report.pdf");
    ASSERT_TRUE(journal.moves()[0].parked);
    EXPECT_EQ(namesIn(tmp / "Downloads"), std::vector<std::string>{*journal.moves()[0].parked});

    // A second journal on the same file knows only what was saved, as after a restart. The real
    // calls are back by now, so the parked file can be deleted.
    InflightJournal next(journalFile);
    // The result is 0 although the parked source is removed, so it does not count a move finished
    // this way.
    EXPECT_EQ(next.sweep(), 0);
    EXPECT_TRUE(readFile(folder + "/Report.pdf") == contents);
    EXPECT_EQ(namesIn(tmp / "Downloads"), std::vector<std::string>{});
    EXPECT_EQ(readFile(journalFile), "[]");
}

// The destination folder deleted while the copy was written: the sentence is about the folder, not
// about the hidden temporary that went with it.
TEST(MoverAcrossDevices, AFolderDeletedDuringTheCopyIsWhatTheErrorNames) {
    TempDir tmp;
    const std::string source = tmp.write("Downloads/a.txt", "data");
    const std::string folder = tmp.mkdirs("Documents/Letters");
    Mover::Hooks hooks;
    hooks.copy = [&](int in, int out) {
        // The temporary stays writable through its open descriptor after its name is gone, so the
        // copy succeeds and the trouble shows only when the move goes on.
        std::filesystem::remove_all(folder);
        return sys::copyFile(in, out, nullptr);
    };
    sys::ScopedCalls calls;
    calls->renameat2 = [&, real = sys::systemCalls().renameat2](int a, const char* from, int b,
                                                                const char* to, unsigned flags) {
        // The comma sets errno first and then yields -1 as the returned value.
        if (std::string_view(from) == source) return errno = EXDEV, -1;
        return real(a, from, b, to, flags);
    };
    InflightJournal journal(tmp / "data/inflight.json");
    const MoveError error = thrownBy(
        [&] { (void)Mover::move(test::into(source, folder, true), test::with(&journal, nullptr, hooks)); });
    EXPECT_EQ(error, MoveError::destinationMissing(folder));
    EXPECT_EQ(readFile(source), "data");
    EXPECT_TRUE(journal.pending().empty());
    EXPECT_TRUE(journal.moves().empty());
}
