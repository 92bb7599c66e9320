#include "Platform/System/EventService.h"

#include "Platform/System/InotifyStream.h"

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

class InotifyService final : public EventService {
public:
    std::uint64_t currentEventId() override { return std::max(lastEventId.load(), wallClockMicros()); }
    bool keepsHistory() override { return false; }
    std::unique_ptr<EventStream> open(EventStream::Options options) override {
        return InotifyStream::open(std::move(options));
    }
};

EventService*& current() {
    static InotifyService real;
    static EventService* service = &real;
    return service;
}

} // namespace

EventService& eventService() {
    return *current();
}

std::uint64_t nextEventId() {
    std::uint64_t last = lastEventId.load();
    std::uint64_t next = 0;
    do {
        next = std::max(last + 1, wallClockMicros());
    } while (!lastEventId.compare_exchange_weak(last, next));
    return next;
}

ScopedEventService::ScopedEventService(EventService& replacement) : saved_(current()) {
    current() = &replacement;
}

ScopedEventService::~ScopedEventService() {
    current() = saved_;
}

} // namespace lumaro::sys
