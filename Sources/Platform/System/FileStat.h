#pragma once

#include "Platform/System/FileIdentity.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <sys/types.h>

namespace lumaro::sys {

// What one statx call tells about a file, in the terms the rest of the program uses.
struct FileStat {
    enum class Type { regular, directory, symlink, other };

    Type type = Type::other;
    // The identity of the file everywhere: see `fileNumber`. 0 when the file system gave no inode.
    std::uint64_t fileID = 0;
    std::uint64_t device = 0;  // dev_t, full 64 bits
    std::uint64_t mountID = 0; // 0 when the kernel does not tell
    std::int64_t size = 0;
    mode_t mode = 0; // permission bits and file type, as st_mode
    uid_t owner = 0;
    std::uint32_t linkCount = 0;
    timespec modified{};
    timespec changed{};
    timespec accessed{};
    std::optional<timespec> born; // absent where the file system keeps no birth time
    bool immutable = false;
    bool appendOnly = false;

    [[nodiscard]] bool isRegular() const { return type == Type::regular; }
    [[nodiscard]] bool isDirectory() const { return type == Type::directory; }
    [[nodiscard]] FileIdentity identity() const { return {.fileID = fileID, .device = device}; }
};

// Linux hands a freed inode number to the next new file at once, so the bare inode would make a fresh
// download look like a file we already know. Mixing in the birth time keeps a number stable for the
// life of the file and different for its successor. Kept below 2^63 so it survives any signed store.
[[nodiscard]] std::uint64_t fileNumber(std::uint64_t inode, const std::optional<timespec>& born);

// statx of a path. `followLinks` false looks at a symbolic link itself. Nothing on failure (errno set).
[[nodiscard]] std::optional<FileStat> statPath(const std::string& path, bool followLinks = false);

// statx of `name` inside the folder open as `folder` (or AT_FDCWD), a final link not followed.
[[nodiscard]] std::optional<FileStat> statAt(int folder, const std::string& name);

// statx of an open descriptor.
[[nodiscard]] std::optional<FileStat> statFd(int fd);

} // namespace lumaro::sys
