/*
 * The first event put into an empty queue fixes when the whole batch is due; later ones join
 * without moving that time.
 */
#include "Platform/System/EventBatcher.h"

#include <utility>

namespace lumaro::sys {

void EventBatcher::add(EventStream::Event event, Clock::time_point now) {
    if (pending_.empty()) {
        const bool quiet = !lastDelivery_ || now - *lastDelivery_ >= latency_;
        // With a latency of 400 ms and a delivery at 1000, an event at 1100 waits until 1400.
        due_ = quiet ? now : *lastDelivery_ + latency_;
    } else if (pending_.back().path == event.path && pending_.back().flags == event.flags) {
        return;
    }
    pending_.push_back(std::move(event));
}

std::vector<EventStream::Event> EventBatcher::take(Clock::time_point now) {
    if (pending_.empty() || now < due_) return {};
    lastDelivery_ = now;
    return std::exchange(pending_, {});
}

std::optional<EventBatcher::Clock::time_point> EventBatcher::deadline() const {
    if (pending_.empty()) return std::nullopt;
    return due_;
}

} // namespace lumaro::sys
