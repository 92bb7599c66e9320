#include "Platform/System/CurrentThread.h"

#include <cerrno>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace lumaro::sys::CurrentThread {

void setName(std::string_view name) {
    const std::string shortName(name.substr(0, 15));
    pthread_setname_np(pthread_self(), shortName.c_str());
}

// On Linux the nice value belongs to each thread, addressed by its thread id.
void lowerToUtility() {
    if (nice() < utilityNice) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), utilityNice);
}

int nice() {
    errno = 0;
    const int value = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    return errno == 0 ? value : 0;
}

} // namespace lumaro::sys::CurrentThread
