/*
 * Exercises copying between descriptors, carrying over a file's metadata, and renaming without
 * replacing. Most cases swap entries in the table of system calls for fakes that fail, stop early
 * or do less than asked, then check the result on real temporary files. The fakes that do part of
 * the work forward to the real calls, so the bytes they report as copied are really in the target.
 * Each table row gets fresh files and its own ScopedCalls, which keeps rows independent.
 */
#include "Platform/System/ExclusiveRename.h"
#include "Platform/System/FileCopy.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/Sys.h"
#include "Platform/System/UniqueFd.h"
#include "Support/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <vector>

using namespace lumaro;
using test::readFile;
using test::TempDir;

namespace {

// Seeded with the size, so a given size yields the same bytes on every run. Random content makes a
// chunk that was skipped, repeated or written at the wrong offset show up in the comparison.
std::string randomBytes(size_t size) {
    std::mt19937_64 random(size);
    std::string bytes(size, '\0');
    for (size_t at = 0; at < size; at += 8) {
        const std::uint64_t word = random();
        // The last word may be cut: for a size of 12345 the final step starts at 12344 and copies
        // one byte.
        std::memcpy(bytes.data() + at, &word, std::min<size_t>(8, size - at));
    }
    return bytes;
}

// More than two chunks of either copy loop, and not a multiple of any.
const size_t kSize = (17u << 20) + 12345;

// Members are initialised in the order declared, so the source is written before it is opened and
// the paths exist before the descriptors use them. Destruction runs in reverse, which lets go of
// the descriptors before the directory.
struct Files {
    TempDir tmp;
    std::string contents = randomBytes(kSize);
    std::string sourcePath = tmp.write("source", contents);
    std::string targetPath = tmp / "target";
    sys::UniqueFd source{::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC)};
    sys::UniqueFd target{::open(targetPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
};

} // namespace

TEST(FileCopy, CopiesEveryByteWhicheverWayTheKernelAnswersAndReportsEachChunk) {
    // The lambdas below capture this reference and call through it after their own replacements
    // are installed.
    const auto& real = sys::systemCalls();
    struct Case {
        const char* name;
        std::function<void(sys::Calls&)> install;
    };
    const Case cases[] = {
        {"in the kernel", [](sys::Calls&) {}},
        {"kernel copy refused (another file system)",
         [](sys::Calls& c) {
             // EXDEV must lead to a copy by other means, not to a failure, since the data can
             // still be read and written.
             c.copyFileRange = [](int, off_t*, int, off_t*, size_t, unsigned) -> ssize_t {
                 errno = EXDEV;
                 return -1;
             };
         }},
        {"kernel copy answering 0 before the end",
         [](sys::Calls& c) {
             // For this call 0 normally means the end of the file. Believing it here would leave
             // an empty target and still report success, so the copy has to notice that bytes are
             // missing.
             c.copyFileRange = [](int, off_t*, int, off_t*, size_t, unsigned) { return 0; };
         }},
        {"kernel copy giving up after one chunk",
         [&real](sys::Calls& c) {
             // The counter lives in the closure, so it starts at 0 whenever the row is installed.
             // The first call really copies and the next ones fail, so whatever takes over must go
             // on from the offset already reached.
             c.copyFileRange = [&real, calls = 0](int in, off_t* offIn, int out, off_t* offOut, size_t len,
                                                  unsigned flags) mutable -> ssize_t {
                 if (++calls > 1) {
                     errno = EOPNOTSUPP;
                     return -1;
                 }
                 return real.copyFileRange(in, offIn, out, offOut, len, flags);
             };
         }},
        {"interrupted calls and short writes",
         [&real](sys::Calls& c) {
             c.copyFileRange = [](int, off_t*, int, off_t*, size_t, unsigned) -> ssize_t {
                 errno = ENOSYS;
                 return -1;
             };
             // Every third read fails with EINTR and has to be repeated, not reported as an error.
             c.pread = [&real, calls = 0](int fd, void* buf, size_t n, off_t off) mutable -> ssize_t {
                 if (++calls % 3 == 0) {
                     errno = EINTR;
                     return -1;
                 }
                 return real.pread(fd, buf, n, off);
             };
             // Writes at most 100,000 bytes per call, so a larger buffer needs several calls, each
             // starting where the last one stopped.
             c.pwrite = [&real](int fd, const void* buf, size_t n, off_t off) {
                 return real.pwrite(fd, buf, std::min<size_t>(n, 100'000), off);
             };
         }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        Files f;
        sys::ScopedCalls calls;
        each.install(*calls);
        std::vector<std::int64_t> reports;
        ASSERT_EQ(sys::copyData(f.source.get(), f.target.get(),
                                [&](std::int64_t copied) {
                                    reports.push_back(copied);
                                    return true;
                                }),
                  0)
            << std::strerror(errno);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both contents, about 17 MiB
        // each, on a mismatch.
        EXPECT_TRUE(readFile(f.targetPath) == f.contents) << "the copy differs";
        // The reports are running totals, not chunk sizes: they must never go down, and the last
        // must equal the whole size.
        ASSERT_GE(reports.size(), 3u);
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
        EXPECT_EQ(reports.back(), static_cast<std::int64_t>(kSize));
    }
}

TEST(FileCopy, StopsWhenToldAndFailsWithTheErrorOfTheCallThatFailed) {
    const auto& real = sys::systemCalls();
    // Fails a call with `error` once `after` bytes went through it.
    const auto failAfter = [&real](sys::Calls& c, size_t after, int error) {
        // Both fakes share this count, so bytes moved by either one use up the same allowance, and
        // a switch from one call to the other does not start it afresh. The shared pointer keeps
        // it alive after failAfter returns.
        auto done = std::make_shared<size_t>(0);
        c.pwrite = [&real, done, after, error](int fd, const void* buf, size_t n, off_t off) -> ssize_t {
            // Tested before the call, so the call that crosses the limit still succeeds in full
            // and only the next one fails. With a limit of 1 MiB, a first call that moves more
            // than that goes through.
            if (*done >= after) {
                errno = error;
                return -1;
            }
            const ssize_t wrote = real.pwrite(fd, buf, n, off);
            if (wrote > 0) *done += static_cast<size_t>(wrote);
            return wrote;
        };
        c.copyFileRange = [&real, done, after, error](int in, off_t* offIn, int out, off_t* offOut,
                                                      size_t len, unsigned flags) -> ssize_t {
            if (*done >= after) {
                errno = error;
                return -1;
            }
            const ssize_t wrote = real.copyFileRange(in, offIn, out, offOut, len, flags);
            if (wrote > 0) *done += static_cast<size_t>(wrote);
            return wrote;
        };
    };
    struct Case {
        const char* name;
        std::function<void(sys::Calls&)> install;
        bool stop; // the status answers false at its first report
        int error;
    };
    const Case cases[] = {
        {"told to stop", [](sys::Calls&) {}, true, ECANCELED},
        {"disk full midway", [&](sys::Calls& c) { failAfter(c, 1u << 20, ENOSPC); }, false, ENOSPC},
        {"disk full midway, buffered",
         [&](sys::Calls& c) {
             // This must come first: failAfter sets copyFileRange too, and would overwrite the
             // refusal installed next. With the kernel copy refused, the error has to come from
             // pwrite.
             failAfter(c, 1u << 20, ENOSPC);
             c.copyFileRange = [](int, off_t*, int, off_t*, size_t, unsigned) -> ssize_t {
                 errno = EXDEV;
                 return -1;
             };
         },
         false, ENOSPC},
        {"read error",
         [](sys::Calls& c) {
             c.copyFileRange = [](int, off_t*, int, off_t*, size_t, unsigned) -> ssize_t {
                 errno = EXDEV;
                 return -1;
             };
             c.pread = [](int, void*, size_t, off_t) -> ssize_t {
                 errno = EIO;
                 return -1;
             };
         },
         false, EIO},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        Files f;
        sys::ScopedCalls calls;
        each.install(*calls);
        int reports = 0;
        // Cleared so that the value checked below cannot be left over from an earlier call.
        errno = 0;
        EXPECT_EQ(sys::copyData(f.source.get(), f.target.get(),
                                [&](std::int64_t) {
                                    ++reports;
                                    return !each.stop;
                                }),
                  -1);
        EXPECT_EQ(errno, each.error);
        if (each.stop) {
            // One report means that no further chunk was announced after the callback answered
            // false.
            EXPECT_EQ(reports, 1);
        }
    }
}

TEST(FileCopy, CarriesModeTimesAndAttributesAndToleratesATargetThatRefusesSome) {
    const auto prepare = [](TempDir& tmp, bool& hasAttributes) {
        const std::string source = tmp.write("source", "data");
        ::chmod(source.c_str(), 0640);
        // The length 19 counts the text without its terminator. Where the file system refuses user
        // attributes this is false, and the presence check at the end is skipped.
        hasAttributes = ::setxattr(source.c_str(), "user.xdg.origin.url", "https://a.example/f", 19, 0) == 0;
        // The first entry is the access time and the second the modification time. They differ in
        // seconds and nanoseconds, so swapped or truncated values would be noticed.
        const timespec times[2] = {{1'600'000'000, 123'456'789}, {1'500'000'000, 987'654'321}};
        ::utimensat(AT_FDCWD, source.c_str(), times, 0);
        return source;
    };
    struct Case {
        const char* name;
        std::function<void(sys::Calls&)> install;
        int result;
        bool modeCarried, attributesCarried;
    };
    const Case cases[] = {
        {"everything carried", [](sys::Calls&) {}, 0, true, true},
        {"a target that holds no permission bits nor attributes",
         [](sys::Calls& c) {
             // Refused permission bits or attributes must not fail the copy, so this row expects 0
             // and a target that keeps the 0600 it was created with.
             c.fchmod = [](int, mode_t) {
                 errno = EPERM;
                 return -1;
             };
             c.fsetxattr = [](int, const char*, const void*, size_t, int) {
                 errno = EOPNOTSUPP;
                 return -1;
             };
         },
         0, false, false},
        {"times that cannot be written",
         [](sys::Calls& c) {
             // Unlike the refusals above, this failure must be returned, yet data, mode and
             // attributes are still expected on the target.
             c.futimens = [](int, const timespec*) {
                 errno = EIO;
                 return -1;
             };
         },
         -1, true, true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        TempDir tmp;
        bool hasAttributes = false;
        const std::string source = prepare(tmp, hasAttributes);
        const std::string target = tmp / "target";
        sys::UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
        sys::UniqueFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        sys::ScopedCalls calls;
        each.install(*calls);
        ASSERT_EQ(sys::copyFile(in.get(), out.get(), nullptr), each.result);
        out.reset();
        // Both are taken before readFile opens the target, as reading a file can move its access
        // time.
        const auto from = sys::statPath(source), to = sys::statPath(target);
        ASSERT_TRUE(from && to);
        EXPECT_EQ(readFile(target), "data");
        EXPECT_EQ(to->mode & 07777, each.modeCarried ? 0640u : 0600u);
        // The row whose times cannot be written returns -1, so there are no carried times to
        // compare.
        if (each.result == 0) {
            EXPECT_EQ(to->modified.tv_sec, from->modified.tv_sec);
            EXPECT_EQ(to->modified.tv_nsec, from->modified.tv_nsec);
            EXPECT_EQ(to->accessed.tv_sec, from->accessed.tv_sec); // reading may have moved it
        }
        char value[64] = {};
        const ssize_t got = ::getxattr(target.c_str(), "user.xdg.origin.url", value, sizeof value);
        if (hasAttributes) {
            EXPECT_EQ(got > 0, each.attributesCarried);
        }
        if (got > 0) {
            EXPECT_EQ(std::string(value, static_cast<size_t>(got)), "https://a.example/f");
        }
    }
}

TEST(ExclusiveRename, NeverReplacesAndNamesTheErrorsThatMeanItCannotBeDoneHere) {
    TempDir tmp;
    const std::string a = tmp.write("a", "mine"), b = tmp.write("b", "theirs");
    EXPECT_EQ(sys::renameExclusively(a, b), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(readFile(b), "theirs");
    // Works only if the refused rename left the source in place; its contents then turn up under
    // the free name.
    EXPECT_EQ(sys::renameExclusively(a, tmp / "c"), 0);
    EXPECT_EQ(readFile(tmp / "c"), "mine");

    // These mean that the kernel or file system lacks such a rename. The second list holds
    // failures of the rename itself, such as EEXIST for a name already taken, which must not be
    // mistaken for missing support.
    for (const int error : {EINVAL, ENOSYS, EOPNOTSUPP})
        EXPECT_TRUE(sys::cannotRenameExclusively(error)) << error;
    for (const int error : {EEXIST, EXDEV, ENOENT, EACCES, EIO})
        EXPECT_FALSE(sys::cannotRenameExclusively(error)) << error;
}
