#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace lumaro::sys {

// Writes all of `bytes` at the descriptor's position, through the system-call table, however many
// calls it takes. False with errno set when a write fails; a write that makes no progress is EIO.
[[nodiscard]] bool writeAll(int fd, std::string_view bytes);
// The same at `offset`, leaving the descriptor's position alone.
[[nodiscard]] bool writeAllAt(int fd, std::string_view bytes, off_t offset);

// Flushes `folder` itself, so that a name just made or renamed in it survives a power cut. A folder
// that cannot be opened, or a file system that offers no such flush, is no failure; any other
// failure answers false with errno set.
[[nodiscard]] bool flushFolder(const std::string& folder);
// The same for a folder already open, by any kind of descriptor (a path descriptor too).
[[nodiscard]] bool flushFolder(int folder);

// Creates the folder `path` and the missing folders above it with `mode`, as far as it can. Whether
// the folder is there afterwards is for the caller to examine where it matters.
void makeFolders(const std::string& path, mode_t mode);

} // namespace lumaro::sys
