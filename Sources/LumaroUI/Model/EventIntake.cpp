#include "LumaroUI/Model/EventIntake.h"

#include <algorithm>

namespace lumaro {

EventIntake::EventIntake(Scheduler& scheduler, std::shared_ptr<Mailbox> mailbox, Hooks hooks)
    : scheduler_(scheduler), mailbox_(std::move(mailbox)), hooks_(std::move(hooks)) {}

std::optional<bool> EventIntake::writing(const FileEvent& event) {
    // A close after the writes ends them; another file renamed onto the path owes nothing to them.
    if (event.closed || event.renamed) return false;
    if (event.written) return true;
    return std::nullopt;
}

void EventIntake::take(std::vector<FileEvent> events) {
    queued_.push_back(std::move(events));
    if (draining_ || next_.holds()) return;
    drain();
}

std::function<void(std::vector<FileEvent>)> EventIntake::sink() {
    return [mailbox = mailbox_, this](std::vector<FileEvent> events) {
        mailbox->post([this, events = std::move(events)]() mutable { take(std::move(events)); });
    };
}

void EventIntake::drain() {
    draining_ = true;
    const auto deadline = std::chrono::steady_clock::now() + turnBudget;
    std::size_t budget = eventsPerTurn;
    while (budget > 0) {
        if (!active_) {
            if (queued_.empty()) break;
            active_.emplace();
            active_->events = std::move(queued_.front());
            queued_.pop_front();
            active_->historyDone =
                std::ranges::any_of(active_->events, [](const FileEvent& e) { return e.historyDone; });
            // Room for every path at once: ten thousand are not rehashed again and again.
            active_->seen.reserve(active_->events.size());
            hooks_.begin(active_->events);
        }
        Batch& batch = *active_;
        // Paths are told apart as the events are worked through, not all at once when the batch
        // begins: ten thousand of them would hold that turn.
        while (budget > 0 && batch.next < batch.events.size()) {
            const FileEvent event = std::move(batch.events[batch.next++]);
            if (event.rescan || event.historyDone) continue;
            const std::optional<bool> writes = writing(event);
            const auto [seen, first] = batch.seen.try_emplace(event.path, false);
            if (!first) {
                if (writes && seen->second) hooks_.writer(event.path, *writes);
                continue;
            }
            // The file's own writing state is that of its first event; later ones follow above.
            // Nothing is added to this batch meanwhile: the entry stays where it is.
            seen->second = hooks_.event(event);
            --budget;
            if (std::chrono::steady_clock::now() >= deadline) budget = 0;
        }
        if (batch.next < batch.events.size()) break;
        const bool historyDone = batch.historyDone;
        active_.reset();
        hooks_.end(historyDone);
    }
    draining_ = false;
    if ((active_ || !queued_.empty()) && !next_.holds()) {
        next_ = ScheduledTask(scheduler_, scheduler_.after(Duration::zero(), [this] {
            next_.release();
            drain();
        }));
    }
}

} // namespace lumaro
