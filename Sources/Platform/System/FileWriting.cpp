#include "Platform/System/FileWriting.h"

#include "Platform/System/Sys.h"
#include "Platform/System/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>

namespace lumaro::sys {
namespace {

// `write(data, size, done)` writes some of the bytes from `done` on and answers how many, as write(2).
template <typename Write>
bool writeLoop(std::string_view bytes, Write write) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(bytes.data() + done, bytes.size() - done, done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool writeAll(int fd, std::string_view bytes) {
    return writeLoop(bytes,
                     [fd](const char* data, size_t size, size_t) { return calls().write(fd, data, size); });
}

bool writeAllAt(int fd, std::string_view bytes, off_t offset) {
    return writeLoop(bytes, [fd, offset](const char* data, size_t size, size_t done) {
        return calls().pwrite(fd, data, size, offset + static_cast<off_t>(done));
    });
}

bool flushFolder(const std::string& folder) {
    auto& c = calls();
    const UniqueFd fd(c.open(folder.c_str(), O_RDONLY | O_DIRECTORY, 0));
    if (!fd || c.fsync(fd.get()) == 0) return true;
    return errno == EINVAL || errno == EROFS || errno == ENOSYS || errno == EOPNOTSUPP;
}

bool flushFolder(int folder) {
    auto& c = calls();
    // Opened afresh: the caller's descriptor may be a path descriptor, which cannot be flushed.
    const UniqueFd fd(c.openat(folder, ".", O_RDONLY | O_DIRECTORY, 0));
    if (!fd || c.fsync(fd.get()) == 0) return true;
    return errno == EINVAL || errno == EROFS || errno == ENOSYS || errno == EOPNOTSUPP;
}

void makeFolders(const std::string& path, mode_t mode) {
    auto& c = calls();
    if (c.mkdir(path.c_str(), mode) == 0 || errno != ENOENT) return;
    // The parent, up to the slash before the last component; the root is always there.
    const size_t slash = path.find_last_of('/', path.find_last_not_of('/'));
    if (slash == std::string::npos || slash == 0) return;
    makeFolders(path.substr(0, slash), mode);
    (void)c.mkdir(path.c_str(), mode);
}

} // namespace lumaro::sys
