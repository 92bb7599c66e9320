/*
 * Runs file moves and undos on the executor and brings each outcome back through the mailbox. The
 * worker touches only the journal, the progress object and its own work; runs_ is changed in start
 * and in the posted message. One repeating task reports the progress of all runs and stops itself
 * once none are left.
 */
#include "LumaroUI/Model/MoveRunner.h"

#include <algorithm>

namespace lumaro {

MoveRunner::MoveRunner(Scheduler& scheduler, Executor& executor, std::shared_ptr<Mailbox> mailbox,
                       std::shared_ptr<InflightJournal> journal, Progressed progressed)
    : scheduler_(scheduler), executor_(executor), mailbox_(std::move(mailbox)), journal_(std::move(journal)),
      progressed_(std::move(progressed)) {}

void MoveRunner::start(Kind kind, const Uuid& record, std::optional<std::uint64_t> file, Work work,
                       Done done) {
    const std::uint64_t key = next_++;
    auto progress = std::make_shared<MoveProgress>();
    runs_.emplace(key, Run{kind, record, file, progress});
    if (!polling_.holds()) {
        polling_ = ScheduledTask(scheduler_, scheduler_.repeat(poll, [this] {
            report();
            if (runs_.empty()) polling_.cancel();
        }));
    }
    // The worker holds the journal and the progress for as long as it copies, whatever happens here.
    executor_.run(WorkPriority::userInitiated, [this, key, mailbox = mailbox_, journal = journal_, progress,
                                                work = std::move(work), done = std::move(done)]() mutable {
        // Work should return its failures as an outcome, because the run is removed only by the
        // message posted after it.
        auto outcome =
            std::make_shared<MoveOutcome>(work({.journal = journal.get(), .progress = progress.get()}));
        // Dropped unopened when the model is gone: then so is this runner.
        mailbox->post([this, key, outcome, done = std::move(done)] {
            const auto it = runs_.find(key);
            if (it == runs_.end()) return;
            // Taken out of runs_ before done is called, so done already sees this run as over and
            // may start another.
            const Run run = std::move(it->second);
            runs_.erase(it);
            done(run, std::move(*outcome));
        });
    });
}

bool MoveRunner::undoing(const Uuid& record) const {
    return std::ranges::any_of(runs_, [&](const auto& entry) {
        return entry.second.kind == Kind::undo && entry.second.record == record;
    });
}

const MoveRunner::Run* MoveRunner::shownAs(std::uint64_t file) const {
    const auto it = std::ranges::find_if(runs_, [&](const auto& entry) { return entry.second.file == file; });
    return it == runs_.end() ? nullptr : &it->second;
}

bool MoveRunner::cancel(std::uint64_t file) {
    const Run* run = shownAs(file);
    if (!run) return false;
    // Only a request: the run stays listed until its work returns and the outcome is delivered.
    run->progress->cancel();
    return true;
}

void MoveRunner::cancelAll() {
    for (const auto& [key, run] : runs_)
        run.progress->cancel();
}

// The copies go on without a row: report skips them and cancel no longer finds them by file, but
// cancelAll still reaches them.
void MoveRunner::forgetRows() {
    for (auto& [key, run] : runs_)
        run.file.reset();
}

void MoveRunner::report() const {
    if (!progressed_) return;
    for (const auto& [key, run] : runs_) {
        if (!run.file) continue;
        if (const auto fraction = run.progress->fraction()) progressed_(*run.file, *fraction);
    }
}

} // namespace lumaro
