/*
 * Binds each entry of the call table to the real system call and holds the process-wide table that
 * calls() hands out. Callers reach the system through that mutable table, so an entry replaced in
 * it takes effect at the next call made through it. ScopedCalls copies the table when constructed
 * and puts the copy back when destroyed. A second table, behind systemCalls(), is built separately
 * and stays unaffected by such replacements.
 */
#include "Platform/System/Sys.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace lumaro::sys {
namespace {

Calls makeSystemCalls() {
    Calls c;
    // O_CLOEXEC is added here so that no caller has to remember it: without it the descriptor
    // would stay open in a program started by exec. The openat, inotifyInit1 and eventfd entries
    // do the same with their own flags.
    c.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags | O_CLOEXEC, mode); };
    c.openat = [](int dirfd, const char* path, int flags, mode_t mode) {
        return ::openat(dirfd, path, flags | O_CLOEXEC, mode);
    };
    c.close = [](int fd) { return ::close(fd); };
    c.read = [](int fd, void* buf, size_t n) { return ::read(fd, buf, n); };
    c.write = [](int fd, const void* buf, size_t n) { return ::write(fd, buf, n); };
    c.pread = [](int fd, void* buf, size_t n, off_t off) { return ::pread(fd, buf, n, off); };
    c.pwrite = [](int fd, const void* buf, size_t n, off_t off) { return ::pwrite(fd, buf, n, off); };
    c.copyFileRange = [](int in, off_t* offIn, int out, off_t* offOut, size_t len, unsigned flags) {
        return ::copy_file_range(in, offIn, out, offOut, len, flags);
    };
    c.fsync = [](int fd) { return ::fsync(fd); };
    c.ftruncate = [](int fd, off_t len) { return ::ftruncate(fd, len); };
    c.fchmod = [](int fd, mode_t mode) { return ::fchmod(fd, mode); };
    c.futimens = [](int fd, const struct timespec times[2]) { return ::futimens(fd, times); };
    c.statx = [](int dirfd, const char* path, int flags, unsigned mask, struct statx* out) {
        return ::statx(dirfd, path, flags, mask, out);
    };
    c.rename = [](const char* from, const char* to) { return ::rename(from, to); };
    c.renameat2 = [](int oldDir, const char* from, int newDir, const char* to, unsigned flags) {
        return ::renameat2(oldDir, from, newDir, to, flags);
    };
    c.renameat = [](int oldDir, const char* from, int newDir, const char* to) {
        return ::renameat(oldDir, from, newDir, to);
    };
    c.unlink = [](const char* path) { return ::unlink(path); };
    c.unlinkat = [](int dirfd, const char* path, int flags) { return ::unlinkat(dirfd, path, flags); };
    c.mkdir = [](const char* path, mode_t mode) { return ::mkdir(path, mode); };
    c.rmdir = [](const char* path) { return ::rmdir(path); };
    c.chmod = [](const char* path, mode_t mode) { return ::chmod(path, mode); };
    c.getxattr = [](const char* path, const char* name, void* value, size_t size) {
        return ::getxattr(path, name, value, size);
    };
    c.fgetxattr = [](int fd, const char* name, void* value, size_t size) {
        return ::fgetxattr(fd, name, value, size);
    };
    c.flistxattr = [](int fd, char* list, size_t size) { return ::flistxattr(fd, list, size); };
    c.fsetxattr = [](int fd, const char* name, const void* value, size_t size, int flags) {
        return ::fsetxattr(fd, name, value, size, flags);
    };
    c.setxattr = [](const char* path, const char* name, const void* value, size_t size, int flags) {
        return ::setxattr(path, name, value, size, flags);
    };
    c.realpath = [](const char* path) -> std::optional<std::string> {
        // Given a null buffer, realpath allocates the result with malloc, so it must be released
        // with free once copied into the string.
        std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path, nullptr), &std::free);
        if (!resolved) return std::nullopt;
        return std::string(resolved.get());
    };
    c.listDirectory = [](const char* path) -> std::optional<std::vector<std::string>> {
        struct Closer {
            void operator()(DIR* dir) const { ::closedir(dir); }
        };
        const std::unique_ptr<DIR, Closer> dir(::opendir(path));
        if (!dir) return std::nullopt;
        std::vector<std::string> names;
        // A null from readdir means either the end of the folder or an error, and only errno tells
        // them apart. It is therefore cleared before each call, again at the end of the loop body
        // because storing a name may have changed it.
        errno = 0;
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") names.emplace_back(name);
            errno = 0;
        }
        // A listing that broke off midway is discarded whole, so a caller never takes a partial
        // list for the full folder.
        if (errno != 0) return std::nullopt;
        return names;
    };
    c.inotifyInit1 = [](int flags) { return ::inotify_init1(flags | IN_CLOEXEC); };
    c.inotifyAddWatch = [](int fd, const char* path, std::uint32_t mask) {
        return ::inotify_add_watch(fd, path, mask);
    };
    c.inotifyRmWatch = [](int fd, int wd) { return ::inotify_rm_watch(fd, wd); };
    c.eventfd = [](unsigned initial, int flags) { return ::eventfd(initial, flags | EFD_CLOEXEC); };
    c.poll = [](struct pollfd* fds, nfds_t count, int timeoutMs) { return ::poll(fds, count, timeoutMs); };
    c.getdents64 = [](int fd, void* buf, size_t count) { return ::getdents64(fd, buf, count); };
    // The C function is variadic; the table fixes its third argument as one pointer.
    c.ioctl = [](int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); };
    c.linkat = [](int oldDir, const char* from, int newDir, const char* to, int flags) {
        return ::linkat(oldDir, from, newDir, to, flags);
    };
    return c;
}

Calls& table() {
    // Built on first use, which makes it usable from other static initialisers too. The language
    // guards only this construction against races; later reads and replacements of entries take no
    // lock.
    static Calls current = makeSystemCalls();
    return current;
}

} // namespace

Calls& calls() {
    return table();
}

// Being a separate object, it lets a replacement entry forward to the real call; forwarding
// through calls() would reach the replacement again and recurse.
const Calls& systemCalls() {
    static const Calls real = makeSystemCalls();
    return real;
}

ScopedCalls::ScopedCalls() : saved_(table()) {}
ScopedCalls::~ScopedCalls() {
    // Restores the whole table, not single entries, so nested scopes must end in reverse order. If
    // an outer scope replaces fsync and an inner one rename, the end of the inner brings back the
    // old rename and keeps the outer's fsync.
    table() = saved_;
}

} // namespace lumaro::sys
