#include "LumaroCore/Common/Date.h"

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>

namespace lumaro {

Date now() {
    return std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
}

namespace Iso8601 {
namespace {

bool digits(std::string_view text, size_t at, size_t count, int& out) {
    if (at + count > text.size()) return false;
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

} // namespace

std::string format(Date date) {
    using namespace std::chrono;
    const auto secs = floor<seconds>(date);
    const auto day = floor<days>(secs);
    const year_month_day ymd{day};
    const hh_mm_ss hms{secs - day};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()));
    return buffer;
}

std::optional<Date> parse(std::string_view text) {
    using namespace std::chrono;
    // yyyy-MM-ddTHH:mm:ss then Z or ±HH:mm
    if (text.size() < 20) return std::nullopt;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!digits(text, 0, 4, y) || text[4] != '-' || !digits(text, 5, 2, mo) || text[7] != '-' ||
        !digits(text, 8, 2, d) || text[10] != 'T' || !digits(text, 11, 2, h) || text[13] != ':' ||
        !digits(text, 14, 2, mi) || text[16] != ':' || !digits(text, 17, 2, s)) {
        return std::nullopt;
    }
    int offsetMinutes = 0;
    const std::string_view zone = text.substr(19);
    if (zone == "Z") {
        offsetMinutes = 0;
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        int oh = 0, om = 0;
        if (!digits(zone, 1, 2, oh) || !digits(zone, 4, 2, om) || oh > 23 || om > 59) return std::nullopt;
        offsetMinutes = (oh * 60 + om) * (zone[0] == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (!ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    const auto at = sys_days{ymd} + hours{h} + minutes{mi} + seconds{s} - minutes{offsetMinutes};
    // An offset can carry a date out of the four-digit years, which `format` could not write back.
    const year utcYear = year_month_day{floor<days>(at)}.year();
    if (utcYear < year{0} || utcYear > year{9999}) return std::nullopt;
    return Date(duration_cast<microseconds>(at.time_since_epoch()));
}

} // namespace Iso8601

std::string formatLocal(Date date, std::string_view pattern) {
    // The C library knows every form of TZ (rule strings included) and picks up a changed one after
    // tzset; its offset at this moment is all a pattern without zone fields needs.
    const auto millis = std::chrono::floor<std::chrono::milliseconds>(date).time_since_epoch().count();
    const std::time_t seconds = static_cast<std::time_t>(secondsSince1970(date));
    ::tzset();
    std::tm local{};
    const long offset = ::localtime_r(&seconds, &local) ? local.tm_gmtoff : 0;

    // Building a formatter costs far more than formatting; each thread keeps the ones it has built
    // (a formatter may not be shared between threads). The planner formats once per file.
    thread_local std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>, std::less<>> formatters;
    auto found = formatters.find(pattern);
    if (found == formatters.end()) {
        UErrorCode status = U_ZERO_ERROR;
        const auto text = icu::UnicodeString::fromUTF8(
            icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
        auto made = std::make_unique<icu::SimpleDateFormat>(text, icu::Locale("en_US_POSIX"), status);
        if (U_FAILURE(status)) return {};
        found = formatters.emplace(std::string(pattern), std::move(made)).first;
    }
    icu::SimpleDateFormat& formatter = *found->second;
    formatter.adoptTimeZone(
        std::make_unique<icu::SimpleTimeZone>(static_cast<int32_t>(offset * 1000), "Local").release());
    icu::UnicodeString out;
    formatter.format(static_cast<UDate>(millis), out);
    std::string result;
    out.toUTF8String(result);
    return result;
}

} // namespace lumaro
