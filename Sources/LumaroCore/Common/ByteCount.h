#pragma once

#include <cstdint>
#include <string>

// File sizes written the way the desktop's file manager writes them.
namespace lumaro::ByteCount {

// Decimal units with one decimal, rounded to the nearest tenth: "1 byte", "999 bytes", "1.0 kB",
// "45.2 MB", "1.5 GB". A count that would round to 1000.0 of a unit moves up to the next one.
[[nodiscard]] std::string fileSize(std::int64_t bytes);

} // namespace lumaro::ByteCount
