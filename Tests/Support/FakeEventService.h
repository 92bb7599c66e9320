#pragma once

#include "Platform/System/EventService.h"

#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

namespace lumaro::test {

// An event service whose streams deliver only what the test hands them, with the ids the test chooses,
// and which can claim to keep a history. Install it with `sys::ScopedEventService`.
class FakeEventService final : public sys::EventService {
public:
    using Event = sys::EventStream::Event;

    std::uint64_t current = 1000;
    bool history = true;
    bool refuse = false;
    int opened = 0;
    std::optional<sys::EventStream::Options> options; // of the stream opened last

    std::uint64_t currentEventId() override { return current; }
    bool keepsHistory() override { return history; }

    std::unique_ptr<sys::EventStream> open(sys::EventStream::Options o) override {
        if (refuse) {
            errno = EMFILE;
            return nullptr;
        }
        ++opened;
        options = std::move(o);
        auto stream = std::make_unique<Stream>(*this);
        live_ = stream.get();
        return stream;
    }

    // Hands one delivery to the running stream's receiver, as the stream's thread would.
    void deliver(std::vector<Event> events) {
        if (!live_ || events.empty()) return;
        live_->latest = events.back().id;
        options->deliver(std::move(events));
    }

    [[nodiscard]] bool running() const { return live_ != nullptr; }

private:
    struct Stream final : sys::EventStream {
        explicit Stream(FakeEventService& owner) : owner(owner) {}
        ~Stream() override { owner.live_ = nullptr; }
        std::uint64_t latestEventId() const override { return latest.load(); }
        FakeEventService& owner;
        std::atomic<std::uint64_t> latest{noEvent};
    };

    Stream* live_ = nullptr;
};

} // namespace lumaro::test
