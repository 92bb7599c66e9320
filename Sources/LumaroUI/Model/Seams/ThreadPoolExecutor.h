#pragma once

#include "LumaroCore/Text/OperationQueue.h"
#include "LumaroUI/Model/Seams/Executor.h"

namespace lumaro {

// The executor of a running application: a thread pool per priority. Whoever creates it owns its
// threads; destroying it drops the work not yet started and waits only for the work that runs.
class ThreadPoolExecutor final : public Executor {
public:
    ThreadPoolExecutor(int utilityThreads, int userInitiatedThreads);

    void run(WorkPriority priority, std::function<void()> work) override;

private:
    OperationQueue utility_;
    OperationQueue userInitiated_;
};

} // namespace lumaro
