#pragma once

#include "LumaroCore/Common/Date.h"

#include <QString>

namespace lumaro {

// The time column's age of a date. Its own translation unit: the look's relative-time words and the
// model's clock seam share the name Clock, so one file cannot include both.
[[nodiscard]] QString rowTime(Date date, Date now);

} // namespace lumaro
