#include "Platform/System/FileCopy.h"

#include "Platform/System/FileStat.h"
#include "Platform/System/FileWriting.h"
#include "Platform/System/Sys.h"

#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace lumaro::sys {
namespace {

// Large enough that the per-call cost vanishes, small enough that progress and a cancel are seen
// several times a second even on a slow drive.
constexpr size_t kKernelChunk = 8u << 20;
constexpr size_t kBufferChunk = 1u << 20;

// copy_file_range cannot serve this pair of files (another file system, an old kernel, a file system
// without support); reading and writing can.
bool kernelCopyUnavailable(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF ||
           error == ETXTBSY || error == EPERM;
}

bool refused(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS;
}

// A listing or value of unknown size: asks for the size, then reads, again while it grows.
template <typename Read>
std::optional<std::vector<char>> readSized(Read read) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0) return std::nullopt;
        std::vector<char> bytes(static_cast<size_t>(size));
        const ssize_t got = read(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<size_t>(got));
            return bytes;
        }
        if (errno != ERANGE) return std::nullopt;
    }
    errno = ERANGE;
    return std::nullopt;
}

int copyAttributes(int source, int target) {
    auto& c = calls();
    const auto names = readSized([&](char* list, size_t size) { return c.flistxattr(source, list, size); });
    if (!names) return errno == ENOTSUP ? 0 : -1;
    for (size_t at = 0; at < names->size();) {
        const std::string name(names->data() + at);
        at += name.size() + 1;
        if (name.empty()) continue;
        const auto value = readSized(
            [&](char* buffer, size_t size) { return c.fgetxattr(source, name.c_str(), buffer, size); });
        if (!value) {
            // Gone since listed, or not ours to read: nothing to carry.
            if (errno == ENODATA || errno == ENOTSUP || errno == EPERM || errno == EACCES) continue;
            return -1;
        }
        // Best effort: the target may not hold this namespace (security labels, a file system
        // without attributes) or this size.
        (void)c.fsetxattr(target, name.c_str(), value->data(), value->size(), 0);
    }
    return 0;
}

} // namespace

int copyData(int source, int target, const CopyStatus& status) {
    auto& c = calls();
    off_t offset = 0;
    bool inKernel = true;
    std::unique_ptr<char[]> buffer;
    for (;;) {
        ssize_t n = 0;
        if (inKernel) {
            off_t in = offset, out = offset;
            n = c.copyFileRange(source, &in, target, &out, kKernelChunk, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && kernelCopyUnavailable(errno)) {
                inKernel = false;
                continue;
            }
            if (n < 0) return -1;
            // Some file systems answer 0 before the end instead of failing; reading tells for sure.
            if (n == 0) {
                inKernel = false;
                continue;
            }
        } else {
            if (!buffer) buffer = std::make_unique<char[]>(kBufferChunk);
            n = c.pread(source, buffer.get(), kBufferChunk, offset);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return -1;
            if (n == 0) return 0;
            if (!writeAllAt(target, {buffer.get(), static_cast<size_t>(n)}, offset)) return -1;
        }
        offset += n;
        if (status && !status(offset)) {
            errno = ECANCELED;
            return -1;
        }
    }
}

int copyMetadata(int source, int target) {
    const auto stat = statFd(source);
    if (!stat) return -1;
    if (copyAttributes(source, target) != 0) return -1;
    auto& c = calls();
    if (c.fchmod(target, stat->mode & 07777) != 0 && !refused(errno)) return -1;
    // Last: nothing after this may touch the target's modification time.
    const timespec times[2] = {stat->accessed, stat->modified};
    if (c.futimens(target, times) != 0 && !refused(errno)) return -1;
    return 0;
}

int copyFile(int source, int target, const CopyStatus& status) {
    if (copyData(source, target, status) != 0) return -1;
    return copyMetadata(source, target);
}

} // namespace lumaro::sys
