#pragma once

#include "LumaroCore/Moving/Mover.h"
#include "LumaroCore/Records/MoveError.h"
#include "Platform/System/Sys.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace lumaro::test {

// Runs `action` and answers the MoveError it threw; fails the test when it threw none.
template <typename Action>
MoveError thrownBy(Action action) {
    try {
        action();
    } catch (const MoveError& error) {
        return error;
    }
    ADD_FAILURE() << "no MoveError thrown";
    return MoveError::failed("", 0);
}

// The names in a folder, sorted; empty for a folder that is not there.
inline std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What an open descriptor names: "/folder/name", "/folder/#123 (deleted)" for a file made without a
// name, "/folder" for a folder.
inline std::string pathOf(int fd) {
    char buffer[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// Bytes told apart by `seed`, quick to make for large sizes even in a debug build.
inline std::string patternBytes(size_t size, std::uint64_t seed) {
    std::string bytes(size, '\0');
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (size_t at = 0; at < size; at += 8) {
        state ^= state << 13; // xorshift64
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(bytes.data() + at, &state, std::min<size_t>(8, size - at));
    }
    return bytes;
}

// Makes statx report the file at `path` (compared as given) as immutable or append-only.
inline void reportLocked(sys::Calls& calls, const std::string& path, unsigned attribute) {
    calls.statx = [path, attribute, real = sys::systemCalls().statx](int dirfd, const char* p, int flags,
                                                                     unsigned mask, struct statx* out) {
        const int result = real(dirfd, p, flags, mask, out);
        if (result == 0 && p == path) {
            out->stx_attributes |= attribute;
            out->stx_attributes_mask |= attribute;
        }
        return result;
    };
}

// A move into `folder` under the source's own name.
inline Mover::Request into(const std::string& source, const std::string& folder, bool keepBoth) {
    return {
        .source = source, .folder = folder, .name = std::nullopt, .base = std::nullopt, .keepBoth = keepBoth};
}

inline Mover::Context with(InflightJournal* journal, MoveProgress* progress, Mover::Hooks hooks = {}) {
    return {.journal = journal, .progress = progress, .hooks = std::move(hooks)};
}

} // namespace lumaro::test
