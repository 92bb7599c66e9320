#include "LumaroCore/Text/OperationQueue.h"

#include "Platform/System/CurrentThread.h"

#include <algorithm>

namespace lumaro {

OperationQueue::OperationQueue(std::string name, int maxConcurrentOperationCount, Priority priority)
    : name_(std::move(name)), maxConcurrent_(std::max(1, maxConcurrentOperationCount)), priority_(priority) {}

void OperationQueue::stop() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(waiting_);
    }
    wake_.notify_all();
    // Destroyed outside the lock: what an operation holds may be anything.
}

OperationQueue::~OperationQueue() {
    stop();
    for (auto& thread : threads_)
        thread.join();
}

void OperationQueue::add(std::function<void()> operation) {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    waiting_.push_back(std::move(operation));
    if (idle_ < static_cast<int>(waiting_.size()) && static_cast<int>(threads_.size()) < maxConcurrent_)
        threads_.emplace_back([this] { work(); });
    else
        wake_.notify_one();
}

void OperationQueue::work() {
    sys::CurrentThread::setName(name_);
    if (priority_ == Priority::utility) sys::CurrentThread::lowerToUtility();
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        --idle_;
        if (stopping_) return;
        auto operation = std::move(waiting_.front());
        waiting_.pop_front();
        lock.unlock();
        operation();
        operation = nullptr;
        lock.lock();
    }
}

} // namespace lumaro
