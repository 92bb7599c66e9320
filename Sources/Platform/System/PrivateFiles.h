#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace lumaro::sys {

// Creates `path` (never opening anything already there) with `mode`, writes all of `bytes` and
// flushes them to disk. On any failure the new file is gone again, and errno tells why.
[[nodiscard]] bool writeNewFile(const std::string& path, std::string_view bytes, mode_t mode);

// Puts exactly `bytes` at `target`, or leaves whatever was there untouched: a hidden owner-only
// temporary beside it, "." + name + "." + UUID + ".tmp", written in full and flushed to disk, then
// renamed over it. On failure the temporary is gone and errno tells why. Usable from any thread.
[[nodiscard]] bool writePrivately(std::string_view bytes, const std::string& target);

// Creates `folder` and missing parents as owner-only, and makes it owner-only again if it exists.
void makePrivateFolder(const std::string& folder);

// Removes the temporaries that private writes of `target` left when their process was killed: only
// regular files named exactly as `writePrivately` names them, only in the target's own folder.
// Answers how many it removed. Call it before this process writes `target`.
std::ptrdiff_t removeUnfinishedWrites(const std::string& target);

} // namespace lumaro::sys
