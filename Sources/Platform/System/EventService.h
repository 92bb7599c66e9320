#pragma once

#include "Platform/System/EventStream.h"

#include <cstdint>
#include <memory>

namespace lumaro::sys {

// The system service behind every event stream of the process. The real one runs our inotify streams;
// a test swaps in a fake with `ScopedEventService` to drive a consumer with raw deliveries.
class EventService {
public:
    virtual ~EventService() = default;

    // The id the most recent event of any stream got (see `EventIds.h`).
    [[nodiscard]] virtual std::uint64_t currentEventId() = 0;

    // Whether events of past runs can be replayed. Ours keep no history.
    [[nodiscard]] virtual bool keepsHistory() = 0;

    // Starts a stream, or answers nothing (errno set) when the system refuses one.
    [[nodiscard]] virtual std::unique_ptr<EventStream> open(EventStream::Options options) = 0;
};

// The service in use: the inotify one unless a test replaced it.
EventService& eventService();

// Puts a service in place for the life of the object. Tests only; set before any stream starts.
class ScopedEventService final {
public:
    explicit ScopedEventService(EventService& replacement);
    ~ScopedEventService();
    ScopedEventService(const ScopedEventService&) = delete;
    ScopedEventService& operator=(const ScopedEventService&) = delete;

private:
    EventService* saved_;
};

} // namespace lumaro::sys
