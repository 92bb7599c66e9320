#pragma once

#include <cstdint>

namespace lumaro::sys {

// Event ids grow across runs too: they are taken from the wall clock in microseconds, never lower than
// the last one handed out in this process.

// The id the most recent event got, or the clock's, whichever is later.
[[nodiscard]] std::uint64_t latestEventId();

// The next event id of the process.
[[nodiscard]] std::uint64_t nextEventId();

} // namespace lumaro::sys
