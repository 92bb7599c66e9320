#pragma once

#include <QString>

namespace lumaro {

// A copy's progress as a whole percentage, "0%" to "100%", never rounded up: 0.999 is "99%". A
// fraction that is not a number shows "0%".
[[nodiscard]] QString percentText(double fraction);

} // namespace lumaro
