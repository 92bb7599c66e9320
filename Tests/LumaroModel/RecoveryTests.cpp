#include "LumaroCore/Moving/InflightJournal.h"
#include "LumaroUI/Model/AppModel.h"
#include "Support/ModelKit/ModelKit.h"
#include "Support/ModelKit/RoadFixture.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace lumaro {
namespace {

class Recovery : public test::RoadFixture {
protected:
    // What a start after a kill at this moment would read.
    std::vector<MoveRecord> listed() const {
        return InflightJournal(*model->journal()->path()).finishedRecords();
    }
    // What it would make of the journal once its sweep has looked at the files, on a copy of it.
    std::vector<MoveRecord> recovered() {
        const std::filesystem::path folder = kit.home / "after-a-kill";
        std::filesystem::create_directories(folder);
        const std::filesystem::path copy = folder / "inflight.json";
        std::filesystem::copy_file(*model->journal()->path(), copy,
                                   std::filesystem::copy_options::overwrite_existing);
        InflightJournal journal(copy.string());
        (void)journal.sweep();
        return journal.finishedRecords();
    }
};

// A finished move's history entry is on disk at once, in the crash journal (a rename's as the move it
// was about to make, which the next start's sweep finds done), while the state that holds it waits for
// its delayed write; it leaves the journal once that state is written.
TEST_F(Recovery, AFinishedMoveIsListedUntilTheStateHoldingItIsWritten) {
    const std::uint64_t id = arrive("Invoice.pdf");
    model->move(id);
    ASSERT_EQ(model->history().size(), 1u);
    const MoveRecord record = model->history().back();
    const auto before = recovered();
    ASSERT_EQ(before.size(), 1u) << "a kill now would lose the move's entry";
    EXPECT_EQ(before[0].id, record.id);
    EXPECT_EQ(before[0].to, finance + "/Invoice.pdf");
    EXPECT_EQ(before[0].fileID, record.fileID);
    model->flush();
    EXPECT_TRUE(listed().empty());
}

// At the next start, the entries of moves that finished before a kill join the history, and are saved.
TEST_F(Recovery, TheNextStartPutsFinishedMovesIntoTheHistory) {
    const std::string journalPath = *model->journal()->path();
    const std::uint64_t id = arrive("Invoice.pdf");
    model->move(id);
    const MoveRecord record = model->history().back();
    kit.destroyModel(); // writes the state: the entry is then in both
    // The write and its hand-off to the old model's journal run on the store's thread; a journal
    // written by that hand-off after the line below would drop the entry this test adds.
    kit.store()->flush();

    {
        // Another move finished just before a kill: only the journal has it.
        InflightJournal journal(journalPath);
        MoveRecord lost = record;
        lost.id = Uuid::random();
        lost.to = finance + "/Lost.pdf";
        lost.name = "Lost.pdf";
        journal.finished(lost);
    }
    model = &kit.build(); // loads the saved state
    ASSERT_EQ(model->history().size(), 1u);
    EXPECT_EQ(model->recoverInterruptedMoves(), 0);
    ASSERT_EQ(model->history().size(), 2u);
    EXPECT_EQ(model->history()[0].id, record.id) << "not taken twice";
    EXPECT_EQ(model->history()[1].name, "Lost.pdf");
    model->flush();
    EXPECT_EQ(LumaroState::decoded(test::readFile(kit.home.stateFile()))->history, model->history());
    EXPECT_TRUE(InflightJournal(journalPath).finishedRecords().empty());
}

// A crash journal that cannot be read is set aside, and says so where a person sees it until they have.
TEST_F(Recovery, ASpoiledJournalIsAnAlertThatStaysUntilDismissed) {
    const std::string journalPath = *model->journal()->path();
    kit.destroyModel();
    test::writeFile(journalPath, "[{\"kind\": \"temporary\", \"pa");
    model = &kit.build();
    (void)model->recoverInterruptedMoves();
    ASSERT_EQ(model->alerts().size(), 1u);
    EXPECT_EQ(model->alerts().front().title, "Unfinished Moves Set Aside");
    EXPECT_TRUE(model->alerts().front().text.starts_with("Lumaro couldn't read its record of unfinished moves"))
        << model->alerts().front().text;
    model->dismissAlerts();
    EXPECT_TRUE(model->alerts().empty());
}

// Started with its saved history still to be read, the model never acts on a part of it: the sweep, a
// save, a move and an undo each take the whole history in first, and every state written holds it.
TEST_F(Recovery, NothingReadsChangesOrSavesAHistoryStillToCome) {
    const std::string journalPath = *model->journal()->path();
    for (const char* name : {"A.pdf", "B.pdf", "C.pdf"})
        model->move(arrive(name));
    const std::vector<MoveRecord> saved = model->history();
    ASSERT_EQ(saved.size(), 3u);
    kit.destroyModel();
    kit.store()->flush();
    const std::string savedFile = test::readFile(kit.home.stateFile());

    struct Case {
        const char* what;
        std::function<void()> arrange; // before the start
        std::function<void()> act;
        std::size_t entries;
    };
    MoveRecord lost = saved.back();
    lost.id = Uuid::random();
    lost.name = "Lost.pdf";
    lost.to = finance + "/Lost.pdf";
    const Case cases[] = {
        {"a save", nullptr, [&] { model->save(); }, 3},
        {"a change of settings", nullptr, [&] { model->togglePause(); }, 3},
        {"the sweep, with a move that finished before a kill",
         [&] { InflightJournal(journalPath).finished(lost); },
         [&] { EXPECT_EQ(model->recoverInterruptedMoves(), 0); }, 4},
        {"a move", nullptr, [&] { model->move(arrive("D.pdf")); }, 4},
        {"an undo", nullptr, [&] { model->undo(saved[1].id); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::writeFile(kit.home.stateFile(), savedFile);
        if (c.arrange) c.arrange();
        model = &kit.build(test::ModelOptions().historyWhenNeeded());
        ASSERT_FALSE(model->historyLoaded());
        ASSERT_TRUE(kit.store()->historyPending());

        c.act();
        model->flush();
        const auto written = LumaroState::decoded(test::readFile(kit.home.stateFile()));
        ASSERT_TRUE(written);
        EXPECT_EQ(written->history.size(), c.entries);
        EXPECT_EQ(model->history().size(), c.entries);
        if (written->history.size() == c.entries && model->history().size() == c.entries) {
            for (std::size_t i = 0; i < saved.size(); ++i)
                EXPECT_EQ(written->history[i].id, saved[i].id);
            EXPECT_EQ(written->history[1].undone, std::string_view(c.what) == "an undo");
            EXPECT_EQ(written->history.back().id, model->history().back().id);
        }
        kit.destroyModel();
        kit.store()->flush();
    }
}

} // namespace
} // namespace lumaro
