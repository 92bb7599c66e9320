/*
 * Replays lists of timed events through an EventBatcher and compares what comes out, and when,
 * with a table. Time is simulated: each arrival carries its own millisecond, so nothing sleeps and
 * the results do not depend on the machine's speed. The run helper turns arrivals into deliveries,
 * which compare member by member.
 */
#include "Platform/System/EventBatcher.h"

#include <gtest/gtest.h>

using namespace lumaro::sys;
using namespace std::chrono_literals;

namespace {

struct Arrival {
    int ms;
    std::string path;
    std::uint32_t flags = EventStream::itemModified;
};

struct Delivery {
    int ms;
    std::vector<std::string> paths;
    bool operator==(const Delivery&) const = default;
};

// Runs the batcher as the stream's loop does: deliveries at each deadline, and right after each event.
std::vector<Delivery> run(const std::vector<Arrival>& arrivals) {
    // The first event of each case arrives exactly at the clock's epoch and must still go at once,
    // so a zero time point cannot stand for a recent delivery.
    const auto start = EventBatcher::Clock::time_point{};
    const auto ms = [&](EventBatcher::Clock::time_point t) {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(t - start).count());
    };
    EventBatcher batcher(400ms);
    std::vector<Delivery> out;
    const auto take = [&](EventBatcher::Clock::time_point now) {
        const auto batch = batcher.take(now);
        // Asking right after each event often yields nothing, because the event has to wait; such
        // calls leave no Delivery.
        if (batch.empty()) return;
        Delivery d{ms(now), {}};
        for (const auto& e : batch)
            d.paths.push_back(e.path);
        out.push_back(d);
    };
    for (const auto& a : arrivals) {
        const auto now = start + std::chrono::milliseconds(a.ms);
        // A batch that fell due before this event is taken at its own deadline and before the
        // event is added. Otherwise, in the steady stream, b would be recorded at 500 together
        // with c instead of alone at 400.
        if (const auto due = batcher.deadline(); due && *due <= now) take(*due);
        batcher.add({a.path, a.flags, 0}, now);
        take(now);
    }
    if (const auto due = batcher.deadline()) take(*due);
    return out;
}

} // namespace

// In the steady stream, a goes at 0, b waits until 400, and c and d wait until 800, one latency
// after the previous delivery. In the case with other flags, x uses up the immediate delivery so
// that both events for a wait together and could fold.
TEST(EventBatcher, FirstEventAfterQuietGoesAtOnceTheRestInBatchesOneLatencyApart) {
    struct Case {
        const char* name;
        std::vector<Arrival> arrivals;
        std::vector<Delivery> expected;
    } cases[] = {
        {"one event", {{0, "a"}}, {{0, {"a"}}}},
        {"burst", {{0, "a"}, {100, "b"}, {200, "c"}}, {{0, {"a"}}, {400, {"b", "c"}}}},
        {"steady stream",
         {{0, "a"}, {100, "b"}, {500, "c"}, {700, "d"}},
         {{0, {"a"}}, {400, {"b"}}, {800, {"c", "d"}}}},
        {"quiet spell between", {{0, "a"}, {1000, "b"}}, {{0, {"a"}}, {1000, {"b"}}}},
        {"just inside the latency", {{0, "a"}, {399, "b"}}, {{0, {"a"}}, {400, {"b"}}}},
        {"exactly one latency later", {{0, "a"}, {400, "b"}}, {{0, {"a"}}, {400, {"b"}}}},
        {"repeats fold", {{0, "a"}, {10, "b"}, {20, "b"}, {30, "a"}}, {{0, {"a"}}, {400, {"b", "a"}}}},
        {"same path, other flags, kept",
         {{0, "x"}, {10, "a", EventStream::itemCreated}, {20, "a", EventStream::itemModified}},
         {{0, {"x"}}, {400, {"a", "a"}}}},
        {"a repeat after a delivery is new", {{0, "a"}, {100, "a"}}, {{0, {"a"}}, {400, {"a"}}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.arrivals), c.expected) << c.name;
}
