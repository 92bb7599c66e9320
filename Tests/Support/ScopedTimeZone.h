#pragma once

#include "Support/TempDir.h"

#include <ctime>
#include <optional>

namespace lumaro::test {

// Sets TZ for the life of the object and makes the C library (and Qt's local time, which asks it)
// read the zone again on the way in and on the way out.
class ScopedTimeZone final {
public:
    explicit ScopedTimeZone(const char* zone) {
        tz_.emplace("TZ", zone);
        ::tzset();
    }
    ~ScopedTimeZone() {
        tz_.reset();
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<ScopedEnv> tz_;
};

} // namespace lumaro::test
