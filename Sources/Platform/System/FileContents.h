#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>

namespace lumaro::sys {

// The bytes of the file at `path` (following links), at most `maxBytes` of them, read through the
// system-call table. Opened non-blocking, so a FIFO found where a file was expected cannot stall the
// caller. Nothing on failure, with errno telling why (ENOENT: there is no such file).
[[nodiscard]] std::optional<std::string>
readContents(const std::string& path, std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

// The bytes of the regular file at `path` (following links), read only when it holds at most
// `maxBytes`. Nothing on failure, with errno telling why: ENOENT there is no such file, EINVAL it is
// no regular file (a folder, a device, a FIFO), EFBIG it holds more than `maxBytes`, none of which
// were read.
[[nodiscard]] std::optional<std::string> readRegularFile(const std::string& path, std::size_t maxBytes);

} // namespace lumaro::sys
