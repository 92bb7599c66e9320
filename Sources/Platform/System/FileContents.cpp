#include "Platform/System/FileContents.h"

#include "Platform/System/FileStat.h"
#include "Platform/System/Sys.h"
#include "Platform/System/UniqueFd.h"

#include <cerrno>

namespace lumaro::sys {

std::optional<std::string> readContents(const std::string& path) {
    auto& c = calls();
    UniqueFd fd(c.open(path.c_str(), O_RDONLY, 0));
    if (!fd) return std::nullopt;
    std::string bytes;
    if (const auto stat = statFd(fd.get()); stat && stat->size > 0)
        bytes.reserve(static_cast<size_t>(stat->size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = c.read(fd.get(), buffer, sizeof buffer);
        if (n == 0) return bytes;
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

} // namespace lumaro::sys
