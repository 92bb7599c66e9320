/*
 * Hands both dates to the look's Clock, which words the age.
 */
#include "LumaroUI/Board/RowTime.h"

#include "LumaroUI/Look/Clock.h"

namespace lumaro {

QString rowTime(Date date, Date now) {
    return Clock::ago(date, now);
}

} // namespace lumaro
