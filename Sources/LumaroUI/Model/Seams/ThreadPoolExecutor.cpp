/*
 * Sends work to one of two separately sized thread pools: utility work to the first, work of every
 * other priority to the second.
 */
#include "LumaroUI/Model/Seams/ThreadPoolExecutor.h"

namespace lumaro {

ThreadPoolExecutor::ThreadPoolExecutor(int utilityThreads, int userInitiatedThreads)
    : utility_("lumaro.utility", utilityThreads, OperationQueue::Priority::utility),
      userInitiated_("lumaro.user", userInitiatedThreads, OperationQueue::Priority::normal) {}

void ThreadPoolExecutor::run(WorkPriority priority, std::function<void()> work) {
    (priority == WorkPriority::utility ? utility_ : userInitiated_).add(std::move(work));
}

} // namespace lumaro
