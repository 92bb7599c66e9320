/*
 * Every lookup of the service goes through one process-wide pointer, which starts at the inotify
 * service and can be swapped for a time.
 */
#include "Platform/System/EventService.h"

#include "Platform/System/EventIds.h"
#include "Platform/System/InotifyStream.h"

namespace lumaro::sys {
namespace {

class InotifyService final : public EventService {
public:
    std::uint64_t currentEventId() override { return latestEventId(); }
    bool keepsHistory() override { return false; }
    std::unique_ptr<EventStream> open(EventStream::Options options) override {
        return InotifyStream::open(std::move(options));
    }
};

// Returns the pointer itself by reference, so that a replacement can be written through it.
EventService*& current() {
    static InotifyService real;
    static EventService* service = &real;
    return service;
}

} // namespace

EventService& eventService() {
    return *current();
}

ScopedEventService::ScopedEventService(EventService& replacement) : saved_(current()) {
    current() = &replacement;
}

// Puts back what was there before, so nested replacements must end in reverse order.
ScopedEventService::~ScopedEventService() {
    current() = saved_;
}

} // namespace lumaro::sys
