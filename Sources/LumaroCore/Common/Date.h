#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro {

// A moment in time. Microseconds rather than the clock's nanoseconds: saved dates reach the year 4001,
// far beyond what 64-bit nanoseconds hold.
using Date = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

[[nodiscard]] Date now();

[[nodiscard]] inline Date dateFromSeconds(std::int64_t secondsSince1970) {
    return Date(std::chrono::seconds(secondsSince1970));
}
[[nodiscard]] inline std::int64_t secondsSince1970(Date d) {
    return std::chrono::floor<std::chrono::seconds>(d.time_since_epoch()).count();
}

// The fixed far-future instant, 4001-01-01T00:00:00Z: a pause until then lasts until resumed by hand.
inline constexpr Date distantFuture{std::chrono::duration_cast<std::chrono::microseconds>(
    std::chrono::sys_days{std::chrono::year{4001} / std::chrono::January / 1}.time_since_epoch())};

// Internet date-and-time text as saved files hold it: UTC, whole seconds, trailing "Z"
// ("2026-12-17T10:53:14Z"). Parsing also takes a numeric offset ("+01:00") and refuses a fraction
// of a second, a missing zone and anything out of range.
namespace Iso8601 {
[[nodiscard]] std::string format(Date date);
[[nodiscard]] std::optional<Date> parse(std::string_view text);
} // namespace Iso8601

// The date written with an ICU date pattern ("yyyy-MM", "MMM d 'at' HH.mm.ss") in the fixed POSIX
// locale, so month names never change with the user's language, and in the current local time zone.
[[nodiscard]] std::string formatLocal(Date date, std::string_view pattern);

} // namespace lumaro
