#include "Lumaro/Menu/PauseTimes.h"
#include "Support/ScopedTimeZone.h"

#include <gtest/gtest.h>

namespace lumaro {
namespace {

Date at(const char* iso) {
    return *Iso8601::parse(iso);
}

TEST(PauseTimes, TomorrowMorningIsEightOnTheNextCalendarDayAcrossClockChanges) {
    const test::ScopedTimeZone berlin("Europe/Berlin");
    struct Case {
        const char* now; // UTC; Berlin is +1 in winter, +2 in summer
        const char* until;
        double hours;
    };
    const Case cases[] = {
        {"2026-06-10T22:30:00Z", "2026-06-12T06:00:00Z", 31.5}, // 00:30: not the same morning
        {"2026-06-10T21:00:00Z", "2026-06-11T06:00:00Z", 9},    // 23:00
        // Into summer time (Sunday 29 March, 02:00 → 03:00).
        {"2026-03-28T11:00:00Z", "2026-03-29T06:00:00Z", 19},   // Saturday noon: 08:00, not 09:00
        {"2026-03-28T22:30:00Z", "2026-03-29T06:00:00Z", 7.5},  // Saturday 23:30: Sunday, not Monday
        {"2026-03-29T00:30:00Z", "2026-03-30T06:00:00Z", 29.5}, // 01:30, before the change
        {"2026-03-29T01:30:00Z", "2026-03-30T06:00:00Z", 28.5}, // 03:30, after it
        // Back to winter time (Sunday 25 October, 03:00 → 02:00).
        {"2026-10-24T10:00:00Z", "2026-10-25T07:00:00Z", 21},   // Saturday noon: 08:00, not 07:00
        {"2026-10-24T21:30:00Z", "2026-10-25T07:00:00Z", 9.5},  // Saturday 23:30
        {"2026-10-24T22:30:00Z", "2026-10-26T07:00:00Z", 32.5}, // Sunday 00:30
        {"2026-10-25T00:30:00Z", "2026-10-26T07:00:00Z", 30.5}, // 02:30 the first time
        {"2026-10-25T01:30:00Z", "2026-10-26T07:00:00Z", 29.5}, // 02:30 the second time
        {"2026-12-31T22:00:00Z", "2027-01-01T07:00:00Z", 9},    // into the new year
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Iso8601::format(PauseTimes::tomorrowMorning(at(c.now))), c.until) << c.now;
        EXPECT_DOUBLE_EQ(PauseTimes::untilTomorrowMorning(at(c.now)).count(), c.hours * 3600) << c.now;
    }
}

} // namespace
} // namespace lumaro
