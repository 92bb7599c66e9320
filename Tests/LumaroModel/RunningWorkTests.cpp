/*
 * Checks moves and undos that are still running while the model or the user does something else.
 * MoveRunner and MoveBatches are first tested alone, then through an AppModel that files pdfs from
 * another drive. Such a copy waits in a manual executor, so a test can reset, cancel or undo
 * between its start and kit.executor.drain(), which lets it finish. Progress is polled on virtual
 * time and appears only when a test advances the clock.
 */
#include "LumaroUI/Model/AppModel.h"
#include "LumaroUI/Model/MoveBatches.h"
#include "LumaroUI/Model/MoveRunner.h"
#include "Support/ModelKit/ManualExecutor.h"
#include "Support/ModelKit/ModelKit.h"
#include "Support/ModelKit/RoadFixture.h"
#include "Support/OtherDevice.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace lumaro {
namespace {

namespace fs = std::filesystem;
using test::fileNumber;
using Status = Departure::Status;
using namespace std::chrono_literals;

// A copy that ends as asked: stopped when cancelled, else placed.
MoveOutcome copy(Mover::Context context) {
    // A run has to be given both a journal and a progress; without either it ends as a failure
    // instead of a placed file.
    if (!context.journal || !context.progress) return MoveError::failed("/no/context", EINVAL);
    // Read when the executor runs the copy, not when it is started, so a cancel made at any time
    // before the drain still counts.
    if (context.progress->isCancelled()) return MoveError::cancelled("/far");
    return Mover::Placed{"/near", {}};
}

TEST(MoveRunnerAlone, ShowsProgressOfShownRunsAndHandsEachOutcomeBackOnce) {
    test::ensureCoreApplication();
    test::VirtualTime time;
    test::ManualExecutor executor;
    QObject owner;
    std::vector<std::pair<std::uint64_t, double>> shown;
    MoveRunner runner(time, executor, Mailbox::make(&owner), std::make_shared<InflightJournal>(std::nullopt),
                      [&](std::uint64_t file, double fraction) { shown.emplace_back(file, fraction); });
    struct Ended {
        Uuid record;
        std::optional<std::uint64_t> file;
        bool cancelled;
    };
    std::vector<Ended> ended;
    const auto done = [&](const MoveRunner::Run& run, MoveOutcome outcome) {
        // Any MoveError counts as cancelled here, including the failure for a missing context.
        ended.push_back({run.record, run.file, std::holds_alternative<MoveError>(outcome)});
    };
    const Uuid moved = Uuid::random();
    const Uuid undone = Uuid::random();
    // Nothing runs before the drain, so both runs stay counted. The first belongs to file 7 on the
    // board; the undo has no file and so can be found only by its record.
    runner.start(MoveRunner::Kind::move, moved, 7, copy, done);
    runner.start(MoveRunner::Kind::undo, undone, std::nullopt, copy, done);

    EXPECT_EQ(runner.count(), 2u);
    EXPECT_TRUE(runner.undoing(undone));
    EXPECT_FALSE(runner.undoing(moved)) << "a move is no undo";
    ASSERT_TRUE(runner.shownAs(7));
    EXPECT_EQ(runner.shownAs(7)->record, moved);
    runner.shownAs(7)->progress->start(200);
    // 50 of 200 gives the fraction 0.25, which is reported at the next poll and not at once.
    runner.shownAs(7)->progress->setCopied(50);
    time.advance(MoveRunner::poll);
    EXPECT_EQ(shown, (std::vector<std::pair<std::uint64_t, double>>{{7, 0.25}}))
        << "only a run the board shows";

    EXPECT_FALSE(runner.cancel(8));
    EXPECT_TRUE(runner.cancel(7));
    // Cuts the link between runs and files without stopping them. The first run still ends and is
    // handed back, but with no file; the run started afterwards keeps its file 9.
    runner.forgetRows();
    EXPECT_FALSE(runner.shownAs(7));
    EXPECT_FALSE(runner.cancel(7)) << "a run shown nowhere is stopped only with all the others";
    runner.start(MoveRunner::Kind::move, Uuid::random(), 9, copy, done);
    executor.drain();
    ASSERT_EQ(ended.size(), 3u);
    EXPECT_EQ(ended[0].record, moved);
    EXPECT_TRUE(ended[0].cancelled);
    EXPECT_EQ(ended[0].file, std::nullopt);
    EXPECT_FALSE(ended[1].cancelled);
    EXPECT_EQ(ended[2].file, 9u);
    EXPECT_EQ(runner.count(), 0u);
    time.advance(MoveRunner::poll);
    EXPECT_EQ(time.pendingTasks(), 0u) << "the poll ends with the last run";

    // The same record can be run again once its earlier run has ended. cancelAll also reaches this
    // run, which has no file to cancel it by.
    runner.start(MoveRunner::Kind::undo, undone, std::nullopt, copy, done);
    runner.cancelAll();
    executor.drain();
    ASSERT_EQ(ended.size(), 4u);
    EXPECT_TRUE(ended[3].cancelled);
}

TEST(MoveBatchesAlone, ABatchClosesOnceWhenItsLastListedFileEnds) {
    MoveBatches batches;
    const Uuid batch = Uuid::random();
    // Of files 1, 2 and 3, the first ends, the third is withdrawn and the second ends last, so the
    // batch reports 1 and 2. Ends named for another batch or for none do not count.
    batches.open(batch, {1, 2, 3});
    batches.ended(batch, 1);
    batches.ended(Uuid::random(), 2); // another batch's file
    batches.ended(std::nullopt, 2);
    // Closing too early returns nothing and leaves the batch open, so it can be tried after each
    // file that ends.
    EXPECT_EQ(batches.close(batch), std::nullopt) << "two files still running";
    EXPECT_TRUE(batches.running(batch));
    batches.withdraw(batch, 3); // cancelled: not waited for, not reported
    batches.ended(batch, 2);
    EXPECT_EQ(batches.close(batch), (std::vector<std::uint64_t>{1, 2}));
    EXPECT_FALSE(batches.running(batch));
    EXPECT_EQ(batches.close(batch), std::nullopt) << "reported once";

    const Uuid cancelled = Uuid::random();
    batches.open(cancelled, {4});
    batches.withdraw(cancelled, 4);
    EXPECT_EQ(batches.close(cancelled), std::nullopt) << "nothing left to report";
    // A batch whose files were all withdrawn is still removed by close, although it returns
    // nothing, just as it does for a batch that is not finished.
    EXPECT_EQ(batches.count(), 0u);
}

// Moves of .pdf files to Documents/Finance from a folder on another drive, so that each is a copy
// that runs in the background until the test drains the executor.
class RunningWork : public test::RoadFixture {
protected:
    void SetUp() override {
        // The skip returns from SetUp before other is filled, and the test body is then not run,
        // so tests may use other without checking it.
        if (const auto why = test::OtherDeviceDir::unavailable()) GTEST_SKIP() << *why;
        other.emplace();
    }
    // Writes a file of 1 MiB on the other drive and reports it to the model with facts read from
    // disk. The result is its file number, which is also its id on the board.
    std::uint64_t arriveFar(const std::string& name) {
        test::writeFile(*other / name, std::string(1 << 20, 'x'));
        model->arrive(*FileFacts::read(*other / name, kit.time.now()), std::nullopt, true);
        return fileNumber(*other / name);
    }
    // The file must be on the board; after a reset it no longer is.
    Status status(std::uint64_t id) { return model->departure(id)->status; }
    // Counts copies that are queued but have not run, so it falls to zero after a drain.
    std::size_t copies() const { return kit.executor.waiting(WorkPriority::userInitiated); }

    std::optional<test::OtherDeviceDir> other;
};

TEST_F(RunningWork, AMoveThatEndsAfterAResetIsInTheNewHistoryWithItsUndo) {
    const std::uint64_t id = arriveFar("far.pdf");
    model->move(id);
    ASSERT_EQ(status(id), Status::moving);
    model->resetEverything();
    EXPECT_TRUE(model->history().empty());

    kit.executor.drain();
    ASSERT_EQ(model->history().size(), 1u) << "the file moved; its entry is not lost";
    EXPECT_EQ(model->history().back().to, finance + "/far.pdf");
    EXPECT_TRUE(fs::exists(finance + "/far.pdf"));
    EXPECT_TRUE(model->departures().empty()) << "the reset cleared the board; nothing comes back on it";
    EXPECT_EQ(model->undoLastTitle(), "Undo Move of “far.pdf”");

    // The undo is a copy between drives too, so it needs a drain of its own before the file is
    // back.
    model->undoLast();
    kit.executor.drain();
    EXPECT_TRUE(model->history().back().undone);
    EXPECT_TRUE(fs::exists(*other / "far.pdf"));
}

TEST_F(RunningWork, UndoLastPassesOverTheMoveBeingCopiedBack) {
    const std::uint64_t near = arrive("near.pdf");
    model->move(near);
    const std::uint64_t far = arriveFar("far.pdf");
    // Moved last, so it is the first that Undo Last picks.
    model->move(far);
    kit.executor.drain();

    model->undoLast();
    ASSERT_EQ(status(far), Status::moving);
    EXPECT_EQ(model->undoLastTitle(), "Undo Move of “near.pdf”") << "the title says what Undo Last does";
    model->undoLast();
    // near.pdf is back without a drain, as its undo stays on one drive, while the copy of far.pdf
    // is still waiting.
    EXPECT_EQ(status(near), Status::boarding);
    EXPECT_TRUE(fs::exists(kit.home / "Downloads/near.pdf"));
    EXPECT_EQ(model->undoLastTitle(), std::nullopt) << "nothing else is left to undo";
    model->undoLast();
    EXPECT_EQ(copies(), 1u) << "no second copy back of the running one";

    kit.executor.drain();
    EXPECT_TRUE(fs::exists(*other / "far.pdf"));
    EXPECT_TRUE(std::ranges::all_of(model->history(), [](const MoveRecord& r) { return r.undone; }));
}

TEST_F(RunningWork, UndoLastOfABatchLeavesOutItsFileBeingCopiedBack) {
    const std::uint64_t a = arrive("a.pdf");
    const std::uint64_t b = arrive("b.pdf");
    const std::uint64_t far = arriveFar("far.pdf");
    model->moveAll();
    kit.executor.drain();
    // Taken from the departure after the drain, when the finished move has given it the id of its
    // history record.
    const Uuid farRecord = model->departure(far)->recordID.value();

    model->undo(farRecord);
    ASSERT_EQ(status(far), Status::moving);
    // The batch had three files; the one already being copied back is not counted, which leaves
    // a.pdf and b.pdf.
    EXPECT_EQ(model->undoLastTitle(), "Undo Last 2 Moves");
    model->undoLast();
    EXPECT_EQ(status(a), Status::boarding);
    EXPECT_EQ(status(b), Status::boarding);
    // The one waiting copy is the undo started by hand; undoing the rest of the batch must not
    // queue another for the same file.
    EXPECT_EQ(copies(), 1u);
    kit.executor.drain();
    EXPECT_TRUE(fs::exists(*other / "far.pdf"));
}

} // namespace
} // namespace lumaro
