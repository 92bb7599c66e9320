#pragma once

#include "LumaroCore/Facts/FileFacts.h"

#include <cstdint>
#include <optional>
#include <string>

// Downloads that repeat a file still beside them, and archives already unpacked beside themselves.
namespace lumaro::Duplicates {

// Files up to this size are compared in full; larger ones by `samples` blocks of `sampleSize` bytes
// spread evenly from the first block to the last.
inline constexpr std::int64_t fullCompareLimit = 8 * 1024 * 1024;
inline constexpr int samples = 16;
inline constexpr std::int64_t sampleSize = 64 * 1024;

// The name of the original that this file repeats ("Report.pdf" for "Report (2).pdf",
// "Report(2).pdf", "Report-1.pdf" or "Report copy.pdf"), when it lies in the same folder with the same contents.
// The original carries the lower-cased extension. Sizes are compared before any byte is read.
[[nodiscard]] std::optional<std::string> original(const FileFacts& facts);

// The name of the folder beside an archive that holds its unpacked contents ("photos" for
// "photos.zip"), when that folder has at least one visible item.
[[nodiscard]] std::optional<std::string> unpackedFolder(const FileFacts& facts);

// Whether two files of `size` bytes hold the same bytes. Any file that cannot be opened or read
// counts as different.
[[nodiscard]] bool sameBytes(const std::string& a, const std::string& b, std::int64_t size);

} // namespace lumaro::Duplicates
