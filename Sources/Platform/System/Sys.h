#pragma once

#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace lumaro::sys {

// Every system call that touches the user's files goes through this table. Production code calls
// `calls().x(...)`; a test swaps single entries with `ScopedCalls` to inject ENOSPC, a failed fsync,
// EXDEV or a crash after N bytes without touching the code under test. Each entry keeps the C
// library's contract: -1 (or nullptr) with errno set on failure.
struct Calls {
    std::function<int(const char* path, int flags, mode_t mode)> open;
    std::function<int(int dirfd, const char* path, int flags, mode_t mode)> openat;
    std::function<int(int fd)> close;
    std::function<ssize_t(int fd, void* buf, size_t count)> read;
    std::function<ssize_t(int fd, const void* buf, size_t count)> write;
    std::function<ssize_t(int fd, void* buf, size_t count, off_t offset)> pread;
    std::function<ssize_t(int fd, const void* buf, size_t count, off_t offset)> pwrite;
    std::function<ssize_t(int fdIn, off_t* offIn, int fdOut, off_t* offOut, size_t len, unsigned flags)>
        copyFileRange;
    std::function<int(int fd)> fsync;
    std::function<int(int fd, off_t length)> ftruncate;
    std::function<int(int fd, mode_t mode)> fchmod;
    std::function<int(int fd, const struct timespec times[2])> futimens;
    std::function<int(int dirfd, const char* path, int flags, unsigned mask, struct statx* out)> statx;
    std::function<int(const char* from, const char* to)> rename;
    std::function<int(int oldDir, const char* from, int newDir, const char* to, unsigned flags)> renameat2;
    std::function<int(int oldDir, const char* from, int newDir, const char* to)> renameat;
    std::function<int(const char* path)> unlink;
    std::function<int(int dirfd, const char* path, int flags)> unlinkat;
    std::function<int(const char* path, mode_t mode)> mkdir;
    std::function<int(const char* path)> rmdir;
    std::function<int(const char* path, mode_t mode)> chmod;
    std::function<ssize_t(const char* path, const char* name, void* value, size_t size)> getxattr;
    std::function<ssize_t(int fd, const char* name, void* value, size_t size)> fgetxattr;
    std::function<ssize_t(int fd, char* list, size_t size)> flistxattr;
    std::function<int(int fd, const char* name, const void* value, size_t size, int flags)> fsetxattr;
    std::function<int(const char* path, const char* name, const void* value, size_t size, int flags)>
        setxattr;
    // realpath(3) without a caller buffer; answers the resolved path or nothing (errno set).
    std::function<std::optional<std::string>(const char* path)> realpath;
    // The names in a folder, without "." and "..", in the order the file system lists them; nothing
    // when the folder cannot be listed (errno set).
    std::function<std::optional<std::vector<std::string>>(const char* path)> listDirectory;
    // The event stream's calls: its inotify descriptor, its wake-up descriptor, the wait on both, the
    // directory listing of its crawl and the ioctl that asks a file system for its UUID.
    std::function<int(int flags)> inotifyInit1;
    std::function<int(int fd, const char* path, std::uint32_t mask)> inotifyAddWatch;
    std::function<int(int fd, int wd)> inotifyRmWatch;
    std::function<int(unsigned initial, int flags)> eventfd;
    std::function<int(struct pollfd* fds, nfds_t count, int timeoutMs)> poll;
    std::function<ssize_t(int fd, void* buf, size_t count)> getdents64;
    std::function<int(int fd, unsigned long request, void* arg)> ioctl;
    // The mover's calls: linking a file created without a name (O_TMPFILE) into its folder.
    std::function<int(int oldDir, const char* from, int newDir, const char* to, int flags)> linkat;
};

// The table in use. Never null; starts as the real system calls.
Calls& calls();

// The real system calls, for a test that wraps one of them.
const Calls& systemCalls();

// Replaces entries of the table for the life of the object and restores the previous table after.
// Tests only; not meant to change while other threads run file operations.
class ScopedCalls final {
public:
    ScopedCalls();
    ~ScopedCalls();
    ScopedCalls(const ScopedCalls&) = delete;
    ScopedCalls& operator=(const ScopedCalls&) = delete;

    Calls& operator*() { return calls(); }
    Calls* operator->() { return &calls(); }

private:
    Calls saved_;
};

} // namespace lumaro::sys
