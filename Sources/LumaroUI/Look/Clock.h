#pragma once

#include "LumaroCore/Common/Date.h"

#include <QString>

namespace lumaro::Clock {

// The short age of `date` seen from `now`, as the board's rows show it: "now", "5m", "3h", "12d".
// A date in the future reads "now".
[[nodiscard]] QString ago(Date date, Date now);

} // namespace lumaro::Clock
