#include "LumaroUI/Look/Clock.h"

#include <cstdint>

namespace lumaro::Clock {

namespace {

// Microseconds from date to now; two dates at the ends of the saved range lie further apart than
// 64-bit microseconds reach, and then whole seconds are exact enough.
struct Span {
    std::int64_t micros = 0;
    bool inSeconds = false;
};

Span between(Date date, Date now) {
    std::int64_t micros = 0;
    if (!__builtin_sub_overflow(now.time_since_epoch().count(), date.time_since_epoch().count(), &micros)) {
        return {micros, false};
    }
    return {secondsSince1970(now) - secondsSince1970(date), true};
}

} // namespace

QString ago(Date date, Date now) {
    const Span span = between(date, now);
    const std::int64_t perSecond = span.inSeconds ? 1 : 1'000'000;
    if (span.micros < 60 * perSecond) {
        return QStringLiteral("now");
    }
    const std::int64_t seconds = span.micros / perSecond;
    if (seconds < 3'600) {
        return QString::number(seconds / 60) + u'm';
    }
    if (seconds < 86'400) {
        return QString::number(seconds / 3'600) + u'h';
    }
    return QString::number(seconds / 86'400) + u'd';
}

} // namespace lumaro::Clock
