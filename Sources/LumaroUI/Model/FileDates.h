#pragma once

#include "LumaroCore/Common/Date.h"

#include <chrono>
#include <ctime>

namespace lumaro {

// A file's time stamp as the system gives it.
[[nodiscard]] inline Date dateOf(const timespec& t) {
    return Date(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::seconds(t.tv_sec) +
                                                                      std::chrono::nanoseconds(t.tv_nsec)));
}

} // namespace lumaro
