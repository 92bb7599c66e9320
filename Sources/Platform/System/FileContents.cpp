#include "Platform/System/FileContents.h"

#include "Platform/System/FileStat.h"
#include "Platform/System/Sys.h"
#include "Platform/System/UniqueFd.h"

#include <algorithm>
#include <cerrno>

namespace lumaro::sys {

std::optional<std::string> readContents(const std::string& path, std::size_t maxBytes) {
    auto& c = calls();
    UniqueFd fd(c.open(path.c_str(), O_RDONLY | O_NONBLOCK, 0));
    if (!fd) return std::nullopt;
    std::string bytes;
    if (const auto stat = statFd(fd.get()); stat && stat->isRegular() && stat->size > 0) {
        bytes.reserve(std::min(static_cast<std::size_t>(stat->size), maxBytes));
    }
    char buffer[1 << 16];
    while (bytes.size() < maxBytes) {
        const ssize_t n = c.read(fd.get(), buffer, std::min(sizeof buffer, maxBytes - bytes.size()));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

} // namespace lumaro::sys
