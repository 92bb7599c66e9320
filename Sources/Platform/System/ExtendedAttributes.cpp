#include "Platform/System/ExtendedAttributes.h"

#include "Platform/System/Sys.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace lumaro::sys {

std::optional<std::vector<std::uint8_t>> readXattr(int fd, const char* name) {
    // Most attributes we read are a URL or a small property list: one call into a stack buffer.
    // Larger values take a size query first; retry if the value grew in between.
    std::array<std::uint8_t, 1024> small{};
    ssize_t n = calls().fgetxattr(fd, name, small.data(), small.size());
    if (n > 0) return std::vector<std::uint8_t>(small.begin(), small.begin() + n);
    if (n == 0 || errno != ERANGE) return std::nullopt;

    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = calls().fgetxattr(fd, name, nullptr, 0);
        if (size < 1) return std::nullopt;
        std::vector<std::uint8_t> value(static_cast<size_t>(size));
        n = calls().fgetxattr(fd, name, value.data(), value.size());
        if (n > 0) {
            value.resize(static_cast<size_t>(n));
            return value;
        }
        if (n == 0 || errno != ERANGE) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> listXattrNames(int fd) {
    // Files carry a handful of short names; a longer list is left to the caller's fallback.
    std::array<char, 1024> list{};
    const ssize_t n = calls().flistxattr(fd, list.data(), list.size());
    if (n < 0) return std::nullopt;
    return std::string(list.data(), static_cast<size_t>(n));
}

} // namespace lumaro::sys
