#pragma once

#include <cstdint>

namespace lumaro::sys {

// Which file a name leads to: its file number (see `fileNumber`) and the device it lies on. Two names
// with one identity are the same file; a file keeps its identity through renames on its device.
struct FileIdentity {
    std::uint64_t fileID = 0;
    std::uint64_t device = 0;

    bool operator==(const FileIdentity&) const = default;
};

} // namespace lumaro::sys
