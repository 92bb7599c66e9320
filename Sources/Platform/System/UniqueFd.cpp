/*
 * Both ways of closing clear the stored number before the call, so no descriptor is closed twice.
 */
#include "Platform/System/UniqueFd.h"

#include "Platform/System/Sys.h"

#include <cerrno>

namespace lumaro::sys {

int UniqueFd::close() {
    if (fd_ < 0) return 0;
    return calls().close(std::exchange(fd_, -1));
}

void UniqueFd::reset() {
    if (fd_ < 0) return;
    // Lets cleanup on an error path leave the caller's errno intact.
    const int saved = errno;
    (void)calls().close(std::exchange(fd_, -1));
    errno = saved;
}

} // namespace lumaro::sys
