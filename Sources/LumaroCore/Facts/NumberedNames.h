#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The names a file gets when its own is taken: "Report.pdf", "Report 2.pdf", "Report 3.pdf", …
namespace lumaro::NumberedNames {

// How many names a clash tries: the name itself, then numbers 2 up to this.
inline constexpr int maxNumber = 10000;

// The longest name, in bytes, a Linux file system holds.
inline constexpr std::size_t maxNameBytes = 255;

// The name itself for n below 2; else the stem, a space, n, and the extension again:
// ("Report.pdf", 2) → "Report 2.pdf", ("archive.tar.gz", 2) → "archive.tar 2.gz". A result longer
// than `limit` bytes loses the end of its stem, cut between two characters, so that the number and
// the extension stay.
[[nodiscard]] std::string numbered(std::string_view name, int n, std::size_t limit = maxNameBytes);

} // namespace lumaro::NumberedNames
