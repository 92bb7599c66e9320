#include "LumaroUI/Look/PercentText.h"

#include <algorithm>
#include <cmath>

namespace lumaro {

QString percentText(double fraction) {
    int number = 0;
    // NaN fails every comparison, so it would otherwise slip past the "0 or less" test; an infinite
    // fraction is no progress we can show either.
    if (std::isfinite(fraction) && fraction > 0) {
        number = int(std::trunc(std::min(fraction, 1.0) * 100));
    }
    return QString::number(number) + u'%';
}

} // namespace lumaro
