#pragma once

#include "LumaroCore/Common/Date.h"

#include <chrono>

namespace lumaro {

// Time spans of the model's timers, at the resolution of its dates.
using Duration = std::chrono::microseconds;

// Where the model reads the current time; tests move it by hand.
class TimeSource {
public:
    virtual ~TimeSource() = default;
    [[nodiscard]] virtual Date now() const = 0;
};

class SystemTime final : public TimeSource {
public:
    [[nodiscard]] Date now() const override { return lumaro::now(); }
};

} // namespace lumaro
