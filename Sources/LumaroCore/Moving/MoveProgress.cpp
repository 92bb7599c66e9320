/*
 * Keeps a copy's total, copied count and cancel flag under one lock, so that one thread can report
 * through copyStatus while others read or cancel.
 */
#include "LumaroCore/Moving/MoveProgress.h"

#include <algorithm>

namespace lumaro {

std::int64_t MoveProgress::copied() const {
    std::lock_guard guard(lock_);
    return copied_;
}

std::int64_t MoveProgress::total() const {
    std::lock_guard guard(lock_);
    return total_;
}

bool MoveProgress::isCancelled() const {
    std::lock_guard guard(lock_);
    return cancelled_;
}

std::optional<double> MoveProgress::fraction() const {
    std::lock_guard guard(lock_);
    // No total, no fraction; this also rules out dividing by zero.
    if (total_ < 1) return std::nullopt;
    // Capped, as the count may pass the total: 120 of 100 gives 1.0.
    return std::min(1.0, static_cast<double>(copied_) / static_cast<double>(total_));
}

void MoveProgress::cancel() {
    std::lock_guard guard(lock_);
    cancelled_ = true;
}

// Leaves cancelled_ alone, so an earlier cancel still holds.
void MoveProgress::start(std::int64_t total) {
    std::lock_guard guard(lock_);
    total_ = total;
    copied_ = 0;
}

void MoveProgress::setCopied(std::int64_t copied) {
    std::lock_guard guard(lock_);
    copied_ = copied;
}

void MoveProgress::finish() {
    std::lock_guard guard(lock_);
    copied_ = total_;
}

// False means stop; without a progress object the answer is always to go on.
bool MoveProgress::copyStatus(MoveProgress* progress, std::int64_t copiedSoFar) {
    if (!progress) return true;
    if (progress->isCancelled()) return false;
    progress->setCopied(copiedSoFar);
    return true;
}

} // namespace lumaro
