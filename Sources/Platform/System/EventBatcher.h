#pragma once

#include "Platform/System/EventStream.h"

#include <chrono>
#include <optional>
#include <vector>

namespace lumaro::sys {

// Holds events back so that the first one after a quiet spell goes out at once and the ones that follow
// leave together, one latency after the previous delivery. Time is passed in, so the rule can be
// checked without waiting.
class EventBatcher final {
public:
    using Clock = std::chrono::steady_clock;

    explicit EventBatcher(Clock::duration latency) : latency_(latency) {}

    // Queues an event seen at `now`. An exact repeat of the last queued event (a file written
    // in many small writes) is folded into it.
    void add(EventStream::Event event, Clock::time_point now);

    // The queued events when they are due at `now`, else nothing (an empty list).
    [[nodiscard]] std::vector<EventStream::Event> take(Clock::time_point now);

    // When the queued events fall due; nothing while none wait.
    [[nodiscard]] std::optional<Clock::time_point> deadline() const;

private:
    Clock::duration latency_;
    std::vector<EventStream::Event> pending_;
    Clock::time_point due_{};
    std::optional<Clock::time_point> lastDelivery_;
};

} // namespace lumaro::sys
