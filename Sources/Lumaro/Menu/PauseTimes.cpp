#include "Lumaro/Menu/PauseTimes.h"

#include <ctime>

namespace lumaro::PauseTimes {

Date tomorrowMorning(Date now) {
    const std::time_t seconds = secondsSince1970(now);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    local.tm_mday += 1; // mktime carries it into the next month or year
    local.tm_hour = 8;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1; // tomorrow's offset, which may differ from today's
    return dateFromSeconds(std::mktime(&local));
}

std::chrono::duration<double> untilTomorrowMorning(Date now) {
    return tomorrowMorning(now) - now;
}

} // namespace lumaro::PauseTimes
