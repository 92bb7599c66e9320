#pragma once

#include "LumaroCore/Common/Date.h"

#include <chrono>

namespace lumaro::PauseTimes {

// 08:00 local time on the calendar day after `now`'s. Counted in calendar days, not in 24-hour
// steps, so a clock change in between neither skips a day nor lands at 07:00 or 09:00.
[[nodiscard]] Date tomorrowMorning(Date now);

// How long "Until Tomorrow Morning" pauses when chosen at `now`.
[[nodiscard]] std::chrono::duration<double> untilTomorrowMorning(Date now);

} // namespace lumaro::PauseTimes
