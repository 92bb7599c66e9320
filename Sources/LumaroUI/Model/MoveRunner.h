#pragma once

#include "LumaroCore/Common/Uuid.h"
#include "LumaroCore/Moving/InflightJournal.h"
#include "LumaroCore/Moving/MoveProgress.h"
#include "LumaroCore/Moving/Mover.h"
#include "LumaroCore/Records/MoveError.h"
#include "LumaroUI/Model/MoveBatches.h"
#include "LumaroUI/Model/Seams/Executor.h"
#include "LumaroUI/Model/Seams/Mailbox.h"
#include "LumaroUI/Model/Seams/Scheduler.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>

namespace lumaro {

// Where a move put the file and which file it placed there, or why it failed.
using MoveOutcome = std::variant<Mover::Placed, MoveError>;

// The moves and undos that copy a file to another drive in the background, one `Run` each from its
// start until its outcome is back on the main thread, whether or not the board still shows it.
// It also keeps the bulk commands whose moves are still running, for their one report. Quitting, a
// reset, a cancel and the Undo Last menu ask here what is running. Main thread only.
class MoveRunner final {
public:
    enum class Kind : std::uint8_t { move, undo };

    struct Run {
        Kind kind = Kind::move;
        Uuid record; // the history entry the move makes, or the one the undo takes back
        // The waiting file whose row shows it; none once the board lost that row.
        std::optional<std::uint64_t> file;
        std::shared_ptr<MoveProgress> progress;
    };
    // Runs on a worker thread, handed the crash journal and the run's progress; must not throw.
    using Work = std::function<MoveOutcome(Mover::Context context)>;
    using Done = std::function<void(const Run& run, MoveOutcome outcome)>;
    // How far a run shown on the board has got, every `poll` while any runs.
    using Progressed = std::function<void(std::uint64_t file, double fraction)>;

    static constexpr Duration poll = std::chrono::milliseconds(250);

    MoveRunner(Scheduler& scheduler, Executor& executor, std::shared_ptr<Mailbox> mailbox,
               std::shared_ptr<InflightJournal> journal, Progressed progressed);
    MoveRunner(const MoveRunner&) = delete;
    MoveRunner& operator=(const MoveRunner&) = delete;

    // Starts `work`; `done` gets its outcome on the main thread, after the run has left the list.
    void start(Kind kind, const Uuid& record, std::optional<std::uint64_t> file, Work work, Done done);

    [[nodiscard]] std::size_t count() const { return runs_.size(); }
    [[nodiscard]] bool undoing(const Uuid& record) const;
    [[nodiscard]] const Run* shownAs(std::uint64_t file) const;
    // Asks the run shown as this file to stop; false when none runs.
    bool cancel(std::uint64_t file);
    // Asks every run to stop, shown or not.
    void cancelAll();
    // The board lost all its rows: the runs go on, shown nowhere.
    void forgetRows();

    [[nodiscard]] MoveBatches& batches() { return batches_; }
    [[nodiscard]] const MoveBatches& batches() const { return batches_; }

private:
    void report() const;

    Scheduler& scheduler_;
    Executor& executor_;
    std::shared_ptr<Mailbox> mailbox_;
    std::shared_ptr<InflightJournal> journal_;
    Progressed progressed_;
    std::map<std::uint64_t, Run> runs_; // by a number of their own, in the order they started
    std::uint64_t next_ = 0;
    ScheduledTask polling_;
    MoveBatches batches_;
};

} // namespace lumaro
