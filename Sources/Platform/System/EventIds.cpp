/*
 * Ids come from one atomic counter that follows the wall clock, so threads can draw them without a
 * lock.
 */
#include "Platform/System/EventIds.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace lumaro::sys {
namespace {

std::atomic<std::uint64_t> lastEventId{0};

std::uint64_t wallClockMicros() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
}

} // namespace

std::uint64_t latestEventId() {
    return std::max(lastEventId.load(), wallClockMicros());
}

std::uint64_t nextEventId() {
    std::uint64_t last = lastEventId.load();
    std::uint64_t next = 0;
    do {
        // If the clock steps back, counting goes on: last 100 and clock 90 give 101. A failed
        // exchange reloads `last` before the retry.
        next = std::max(last + 1, wallClockMicros());
    } while (!lastEventId.compare_exchange_weak(last, next));
    return next;
}

} // namespace lumaro::sys
