/*
 * Reads a file's bytes into a string through the system-call table. Both public readers open the
 * path first and then stat the open descriptor, so what they learn holds for the very file they
 * read, even if the path is renamed or replaced meanwhile. They share one read loop: one caller
 * takes the size as a hint and cuts the content at the limit, the other refuses a file that is not
 * regular or exceeds it.
 */
#include "Platform/System/FileContents.h"

#include "Platform/System/FileStat.h"
#include "Platform/System/Sys.h"
#include "Platform/System/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace lumaro::sys {
namespace {

std::optional<std::string> readUpTo(int fd, std::size_t maxBytes, std::size_t expected) {
    auto& c = calls();
    std::string bytes;
    bytes.reserve(std::min(expected, maxBytes));
    char buffer[1 << 16];
    while (bytes.size() < maxBytes) {
        const ssize_t n = c.read(fd, buffer, std::min(sizeof buffer, maxBytes - bytes.size()));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

} // namespace

std::optional<std::string> readContents(const std::string& path, std::size_t maxBytes) {
    UniqueFd fd(calls().open(path.c_str(), O_RDONLY | O_NONBLOCK, 0));
    if (!fd) return std::nullopt;
    const auto stat = statFd(fd.get());
    // The size only sets how much is reserved. Files under /proc report 0 and still hold text, so
    // the loop reads on until `read` answers 0.
    const bool sized = stat && stat->isRegular() && stat->size > 0;
    return readUpTo(fd.get(), maxBytes, sized ? static_cast<std::size_t>(stat->size) : 0);
}

std::optional<std::string> readRegularFile(const std::string& path, std::size_t maxBytes) {
    UniqueFd fd(calls().open(path.c_str(), O_RDONLY | O_NONBLOCK, 0));
    if (!fd) return std::nullopt;
    const auto stat = statFd(fd.get());
    if (!stat) return std::nullopt;
    if (!stat->isRegular()) {
        errno = EINVAL;
        return std::nullopt;
    }
    if (stat->size < 0 || static_cast<std::uint64_t>(stat->size) > maxBytes) {
        errno = EFBIG;
        return std::nullopt;
    }
    // One byte more than allowed tells a file that grew while we read it.
    auto bytes = readUpTo(fd.get(), maxBytes + 1, static_cast<std::size_t>(stat->size));
    if (bytes && bytes->size() > maxBytes) {
        errno = EFBIG;
        return std::nullopt;
    }
    return bytes;
}

} // namespace lumaro::sys
