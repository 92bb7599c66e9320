#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lumaro::sys {

struct DirectoryEntry {
    std::string name;
    unsigned char type = 0; // DT_DIR, DT_REG, DT_LNK ...; DT_UNKNOWN where the file system does not say

    bool operator==(const DirectoryEntry&) const = default;
};

// The entries of an open directory, without "." and "..". Nothing when listing fails (errno set).
[[nodiscard]] std::optional<std::vector<DirectoryEntry>> readDirectory(int fd);

} // namespace lumaro::sys
