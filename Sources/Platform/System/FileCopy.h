#pragma once

#include <cstdint>
#include <functional>

namespace lumaro::sys {

// Told the bytes copied so far after every chunk; answering false stops the copy.
using CopyStatus = std::function<bool(std::int64_t copiedSoFar)>;

// Copies everything `source` holds, from its start to its end, into `target` at the same offsets:
// in-kernel where the two file systems allow it, else through a buffer. A stop asked by `status`
// fails with ECANCELED. Answers 0, or -1 with errno set.
[[nodiscard]] int copyData(int source, int target, const CopyStatus& status);

// Gives `target` the extended attributes, permission bits, and access and modification times of
// `source`. Attributes, permissions and times a file system refuses to hold (a FAT drive has no
// permission bits) are left out; any other failure answers -1 with errno set.
[[nodiscard]] int copyMetadata(int source, int target);

// Both, data first.
[[nodiscard]] int copyFile(int source, int target, const CopyStatus& status);

} // namespace lumaro::sys
