#pragma once

#include <string_view>

// Scheduling of the calling thread.
namespace lumaro::sys::CurrentThread {

// The nice value of background work that the user does not wait for.
inline constexpr int utilityNice = 10;

// Names the thread for debuggers and process lists (the kernel keeps the first 15 bytes).
void setName(std::string_view name);

// Lowers the thread to `utilityNice` unless it already runs lower; threads it starts inherit that.
void lowerToUtility();

// The thread's nice value.
[[nodiscard]] int nice();

} // namespace lumaro::sys::CurrentThread
