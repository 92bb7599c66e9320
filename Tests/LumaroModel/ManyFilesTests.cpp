/*
 * Takes the app model through bulk work on files and checks what moves, what is said and what undo
 * brings back. A file lands in Downloads and arrives as a departure; a move takes it to Finance
 * and adds the history entry that undo works from. Moves within the drive finish inside the call,
 * while moves between devices wait as copies until kit.executor.drain(). Settling and end-of-turn
 * work wait for kit.time.advance(). Where a test needs a special state, it copies the departures,
 * edits the copy and puts it back through AppModelTestAccess.
 */
#include "LumaroCore/Facts/Paths.h"
#include "LumaroUI/Model/AppModel.h"
#include "Support/ModelKit/ModelKit.h"
#include "Support/ModelKit/RoadFixture.h"
#include "Platform/System/Sys.h"
#include "Support/OtherDevice.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace lumaro {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::AppModelTestAccess;
using test::fileNumber;
using Status = Departure::Status;

// Sets or clears the file's immutable flag; false where the file system or the user may not.
bool setLocked(const std::string& path, bool locked) {
    // Opened for reading because an immutable file refuses to be opened for writing, and clearing
    // the flag has to work on just such a file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    // The set call replaces the whole flag word, so the current flags are read first and a single
    // bit is changed in them.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = locked ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    // Skipped when reading failed: flags would still hold 0 as its starting value, and writing it
    // back would wipe the file's other flags.
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    // True when both calls worked, so callers can tell a file that is really locked from one that
    // was left as it was.
    return done;
}

// The road of .pdf files to Documents/Finance, with files arriving from other devices too.
class ManyFiles : public test::RoadFixture {
protected:
    // A waiting file on another device: its move is a copy.
    std::uint64_t arriveOn(const test::OtherDeviceDir& other, const std::string& name) {
        test::writeFile(other / name, std::string(1 << 20, 'x'));
        // The facts are dereferenced unchecked, which holds because the file was written on the
        // line before.
        model->arrive(*FileFacts::read(other / name, kit.time.now()), std::nullopt, true);
        // The number is that of the file on the other device. A copy is a new file with its own
        // number, so this one stops finding the file once it has been copied back.
        return fileNumber(other / name);
    }
    // Needs an id the model has a departure for: departure() gives null for an unknown one, and
    // this doesn't check.
    Status status(std::uint64_t id) { return model->departure(id)->status; }
};

// Notices in the order they were said.
class Said {
public:
    // Listens from construction on, so notices said earlier are not in the list. The signal also
    // comes when a notice goes away, and that change is passed over.
    explicit Said(AppModel& model) {
        QObject::connect(&model, &AppModel::noticeChanged, &context_, [this, &model] {
            if (model.notice()) lines.push_back(*model.notice());
        });
    }
    std::vector<std::string> lines;

private:
    // Receiver of the connection, which ends with it. Declared after lines, it is destroyed first,
    // so no notice can reach a list that is already gone.
    QObject context_;
};

// ---- Batches

TEST_F(ManyFiles, ABatchReportsOnceWithWhatMovedAndWhatDidNot) {
    // Each case splits its files by position: the first ones clash, the last ones fail and the
    // rest move. With 5 files, 0 clashing and 1 failing, files 0 to 3 move and file 4 does not,
    // giving "Archived 4 files · 1 couldn't move". Undo is offered when at least one file moved.
    const struct {
        const char* name;
        ClashPolicy clashes;
        int files;
        int clashing; // first files, whose name is taken in Finance
        int failing;  // last files, which cannot move
        bool archiving;
        std::string text;
        bool undo;
    } cases[] = {
        {"all moved", ClashPolicy::ask, 3, 0, 0, false, "Moved 3 files", true},
        {"one asks", ClashPolicy::ask, 2, 1, 0, false, "Moved 1 file · 1 already there, keep both?", true},
        {"archived, one locked", ClashPolicy::ask, 5, 0, 1, true, "Archived 4 files · 1 couldn't move", true},
        {"one skipped", ClashPolicy::skip, 3, 1, 0, false,
         "Moved 2 files · 1 skipped, same name already there", true},
        {"none moved", ClashPolicy::ask, 2, 0, 2, false, "Moved 0 files · 2 couldn't move", false},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Departures of the round before must go, or this batch would count them too. The history
        // is left to grow over the rounds.
        AppModelTestAccess::setDepartures(*model, {});
        AppModelTestAccess::editState(*model, [&](LumaroState& s) { s.settings.clashes = c.clashes; });
        std::vector<std::uint64_t> ids;
        std::vector<std::string> locked;
        for (int i = 0; i < c.files; ++i) {
            // The round is part of the name because files moved in earlier rounds stay in Finance:
            // a plain "0.pdf" would clash there by accident.
            const std::string name = "r" + std::to_string(round) + "-" + std::to_string(i) + ".pdf";
            if (i < c.clashing) test::writeFile(finance + "/" + name, "older");
            ids.push_back(arrive(name));
            // Files before the failing tail are done here. With 2 files and 2 failing the limit is
            // 0, so both go on to be made to fail.
            if (i < c.files - c.failing) continue;
            if (c.archiving) {
                // An archive move goes wherever the archive is: a locked file is what stops it.
                locked.push_back(model->departure(ids.back())->facts.path);
                // The skip returns from the whole test, so the rounds after this one don't run
                // either.
                if (!setLocked(locked.back(), true)) GTEST_SKIP() << "files cannot be locked here";
            } else {
                auto all = model->departures();
                for (Departure& d : all) {
                    // No folder can be made under /proc, not even by root, so this move fails for
                    // every user.
                    if (d.id() == ids.back()) d.proposal->directory = "/proc/lumaro-nowhere";
                }
                AppModelTestAccess::setDepartures(*model, all);
            }
        }
        // Made after the arrivals, so that what is heard comes from the batch alone.
        Said said(*model);
        if (c.archiving) {
            model->selectAllWaiting();
            model->archiveSelected();
            EXPECT_TRUE(model->selection().empty());
        } else {
            model->moveAll();
        }
        // Unlocked before the first assertion that can return early: an immutable file left behind
        // could not be deleted with the test's folder.
        for (const std::string& path : locked)
            setLocked(path, false);
        ASSERT_FALSE(said.lines.empty());
        EXPECT_EQ(said.lines.back(), c.text);
        // Together with the check above: the report is the last thing said and is said a single
        // time, not once per file.
        EXPECT_EQ(std::ranges::count(said.lines, c.text), 1);
        // The batch id is read only where an undo is expected. When nothing moved, the newest
        // history entry belongs to an earlier round and would name the wrong batch.
        EXPECT_EQ(model->noticeUndo(),
                  c.undo ? std::optional(UndoTarget::batch(*model->history().back().batchID)) : std::nullopt);
        // Long enough for the notice to run out, so the next round starts with none showing.
        kit.time.advance(10s);
        ++round;
    }
}

// Files done settling in the same turn arrive over several turns once one turn has had its share of
// time: none may be lost or overtaken on the way.
TEST_F(ManyFiles, HundredsOfFilesSettlingTogetherAllArriveInTheOrderTheyLanded) {
    // The numbers are kept in landing order and compared as a whole list later, which catches a
    // lost, doubled or overtaken file alike.
    std::vector<std::uint64_t> landed;
    for (int i = 0; i < 600; ++i) {
        const std::string path = test::land(kit.home, "Downloads/f" + std::to_string(i) + ".pdf");
        landed.push_back(fileNumber(path));
        AppModelTestAccess::settle(*model, path);
    }
    // The clock stood still while all 600 files landed, so they finish settling at the same moment
    // and compete for the same turn.
    kit.time.advance(2700ms);
    std::vector<std::uint64_t> arrived;
    for (const Departure& d : model->departures())
        arrived.push_back(d.id());
    EXPECT_EQ(arrived, landed);
    // A file left here would have arrived and still be watched as settling.
    EXPECT_TRUE(AppModelTestAccess::settler(*model).files().empty());
}

// Thousands of files reported at once settle on one timer between them, each at its own pace, and
// still arrive in the order they were reported; nothing on their way makes a timer for each file.
TEST_F(ManyFiles, ThousandsOfReportedFilesSettleOnOneTimer) {
    // The fixture may have made timers already, so the check at the end uses the difference.
    const std::size_t tasksBefore = kit.time.tasksMade();
    std::vector<FileEvent> events;
    std::vector<std::uint64_t> landed;
    for (int i = 0; i < 2000; ++i) {
        const std::string path = test::land(kit.home, "Downloads/n" + std::to_string(i) + ".pdf");
        landed.push_back(fileNumber(path));
        events.push_back({.path = path, .created = true});
    }
    model->handle(std::move(events));
    // Runs what is due now without letting time pass: the events are taken in, and the files are
    // all still settling.
    kit.time.advance(0ms);
    EXPECT_EQ(AppModelTestAccess::settler(*model).files().size(), 2000u);
    // Pending timers must not grow with the files: 2000 files may leave 3 at most.
    EXPECT_LE(kit.time.pendingTasks(), 3u);
    kit.time.advance(2700ms);
    std::vector<std::uint64_t> arrived;
    for (const Departure& d : model->departures())
        arrived.push_back(d.id());
    EXPECT_EQ(arrived, landed);
    // With 2000 files the bound is 500 timers made over the whole run. One timer for each file
    // would make at least 2000, so the bound leaves room for a shared timer that is set again and
    // again.
    EXPECT_LT(kit.time.tasksMade() - tasksBefore, landed.size() / 4);
}

// The moves of one turn within a drive open their destination folder once, and let it go when the
// turn ends: a folder renamed or replaced later is found again at its path.
TEST_F(ManyFiles, MovesOfOneTurnOpenTheirFolderOnce) {
    std::vector<std::uint64_t> ids;
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"})
        ids.push_back(arrive(name));
    // Sorted because a directory is listed in no particular order.
    const auto namesIn = [](const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::ranges::sort(names);
        return names;
    };
    int folderOpens = 0;
    sys::ScopedCalls calls;
    // The function in place is copied into real while the lambda is built, before the assignment
    // replaces it. The wrapper therefore counts and passes the call on instead of calling itself.
    calls->open = [&, real = sys::systemCalls().open](const char* path, int flags, mode_t mode) {
        // Matches the folder by the end of its path: opens of files inside it, or of "Finance
        // old", don't count.
        if (std::string_view(path).ends_with("/Finance")) ++folderOpens;
        return real(path, flags, mode);
    };
    model->moveAll();
    for (const std::uint64_t id : ids)
        EXPECT_EQ(status(id), Status::departed);
    // Four moves, one open: the later three reuse the folder the first one opened.
    EXPECT_EQ(folderOpens, 1);
    EXPECT_EQ(namesIn(finance), (std::vector<std::string>{"a.pdf", "b.pdf", "c.pdf", "d.pdf"}));

    // Ends the turn, which is when the folder is let go. Without this the next move could still
    // use the old one.
    kit.time.advance(0ms);
    // The old folder lives on under another name and a new one takes its path. A folder still held
    // open would send e.pdf to "Finance old", which both the count of 2 and the listing below
    // would show.
    fs::rename(finance, finance + " old");
    fs::create_directory(finance);
    const std::uint64_t e = arrive("e.pdf");
    model->moveAll();
    EXPECT_EQ(status(e), Status::departed);
    EXPECT_EQ(folderOpens, 2) << "held past its turn";
    EXPECT_EQ(namesIn(finance), std::vector<std::string>{"e.pdf"});
}

// Every write of the crash journal lists the finished moves not saved yet: a Move All of hundreds in
// one turn saves the state as it goes, so that no write lists more than a bounded number of them, and
// after the turn each moved file has its history entry and the journal lets them all go.
TEST_F(ManyFiles, AMoveAllOfHundredsKeepsEachJournalWriteShort) {
    // One save in mid-turn would not be enough: it splits the moves into two stretches, and of 2 ×
    // finishedPerSave + 40 files one stretch has at least finishedPerSave + 20, which is over the
    // limit.
    const std::size_t count = 2 * InflightJournal::finishedPerSave + 40;
    for (std::size_t i = 0; i < count; ++i)
        (void)arrive("Scan " + std::to_string(i) + ".pdf");
    std::size_t mostListed = 0;
    sys::ScopedCalls calls;
    // The journal is written under another name and then renamed into place, so at this point the
    // source file holds the complete text of that write.
    calls->rename = [&, real = sys::systemCalls().rename](const char* from, const char* to) {
        if (std::string_view(to).ends_with("/inflight.json")) {
            const std::string text = test::readFile(from);
            std::size_t listed = 0;
            // Counts the finished moves by their text in the file. Searching on from at + 1 steps
            // past the match just found, or the loop would not end.
            for (auto at = text.find("\"placed\":true"); at != std::string::npos;
                 at = text.find("\"placed\":true", at + 1))
                ++listed;
            mostListed = std::max(mostListed, listed);
        }
        return real(from, to);
    };
    model->moveAll();
    EXPECT_EQ(model->state().history.size(), count);
    // Shows that the hook saw finished moves at all; otherwise the upper bound would hold even if
    // nothing had been counted.
    EXPECT_GT(mostListed, 0u);
    EXPECT_LE(mostListed, InflightJournal::finishedPerSave);

    // The turn has to end before the journal lets the last moves go, and flush() then brings the
    // files up to date on disk before they are read.
    kit.time.advance(0ms);
    kit.store()->flush();
    const std::string journal = test::readFile(kit.store()->directory() + "/inflight.json");
    EXPECT_EQ(journal, "[]");
}

// A Move All of one file still puts a batch id on its history entry, but says no "Moved 1 file"
// afterwards.
TEST_F(ManyFiles, OneFileInBulkHasABatchOfItsOwnAndNoReport) {
    AppModelTestAccess::editState(*model, [&](LumaroState& s) { s.settings.clashes = ClashPolicy::skip; });
    test::writeFile(finance + "/solo.pdf", "older");
    const std::uint64_t id = arrive("solo.pdf");
    Said said(*model);
    model->moveAll();
    EXPECT_EQ(status(id), Status::held);
    // No report follows to count it, so the skip says so itself.
    EXPECT_EQ(said.lines, std::vector<std::string>{
                              "Skipped “solo.pdf”: “solo.pdf” is already in Finance. It stays in Downloads."});
    said.lines.clear();

    // The skipped file is held now, so this second Move All again has a single file to move.
    const std::uint64_t other = arrive("other.pdf");
    model->moveAll();
    ASSERT_EQ(status(other), Status::departed);
    EXPECT_TRUE(model->history().back().batchID);
    EXPECT_TRUE(said.lines.empty());
}

TEST_F(ManyFiles, SelectionCommandsMoveArchiveAndKeep) {
    const std::uint64_t a = arrive("a.pdf");
    const std::uint64_t b = arrive("b.pdf");
    const std::uint64_t notes = arrive("notes.unknownext");
    auto all = model->departures();
    const std::uint64_t trash = arrive("trash.pdf");
    all = model->departures();
    for (Departure& d : all) {
        // The trash proposal is set by hand; apart from it the file is like a.pdf and b.pdf, so
        // the counts below differ through this mark alone.
        if (d.id() == trash) d.proposal->isTrash = true;
    }
    AppModelTestAccess::setDepartures(*model, all);
    // Of four waiting files only a.pdf and b.pdf count: the unknown extension has nowhere to go,
    // and trash is left out of bulk moves.
    EXPECT_EQ(model->movableCount(), 2);

    model->setSelection({a, notes, trash});
    EXPECT_EQ(model->selectedMovable(), 1);
    model->boardSelected();
    EXPECT_EQ(status(a), Status::departed);
    EXPECT_EQ(status(trash), Status::boarding) << "never thrown away in bulk";
    // What moved leaves the selection, and what could not move stays in it for the next command.
    EXPECT_EQ(model->selection(), (std::set<std::uint64_t>{notes, trash}));

    model->keepSelected();
    EXPECT_EQ(status(notes), Status::held);
    EXPECT_EQ(status(trash), Status::held);
    EXPECT_TRUE(model->selection().empty());

    model->unhold(notes);
    EXPECT_EQ(status(notes), Status::boarding);
    // The hold is also kept in the saved state, so taking it back has to clear it there as well as
    // on the departure.
    EXPECT_FALSE(model->state().held.contains(notes));
    model->unhold(a); // moved already: stays moved
    EXPECT_EQ(status(a), Status::departed);
    model->unhold(b); // waiting: nothing to do
    EXPECT_EQ(status(b), Status::boarding);
}

// Two files move at once and two wait as copies, so the batch stays open after moveAll() returns
// and reports when the last copy ends.
TEST_F(ManyFiles, AMixedBatchReportsOnceAfterItsLastCopyWhateverHappenedMeanwhile) {
    if (const auto why = test::OtherDeviceDir::unavailable()) GTEST_SKIP() << *why;
    test::OtherDeviceDir other;
    const std::uint64_t near = arrive("near.pdf");
    const std::uint64_t stale = arrive("stale.pdf");
    const std::uint64_t far1 = arriveOn(other, "far1.pdf");
    const std::uint64_t far2 = arriveOn(other, "far2.pdf");
    // A failure left over from an earlier attempt on a file that now copies.
    auto all = model->departures();
    // The old failure is put on one file that moves at once and one that copies. Neither may be
    // counted as "couldn't move" when this attempt succeeds.
    for (Departure& d : all) {
        if (d.id() == stale || d.id() == far2) d.failure = "Earlier trouble";
    }
    AppModelTestAccess::setDepartures(*model, all);

    Said said(*model);
    model->moveAll();
    EXPECT_EQ(status(near), Status::departed);
    EXPECT_EQ(status(far1), Status::moving);
    EXPECT_TRUE(said.lines.empty()) << "nothing before the copies end";

    // Undone in the middle of the batch: it no longer counts, and it does not hold the report back.
    const Uuid nearRecord = *model->departure(near)->recordID;
    model->undo(nearRecord);
    EXPECT_EQ(status(near), Status::boarding);
    // Drops what the undo said, so that the list below holds just what the copies and the report
    // say.
    said.lines.clear();

    kit.executor.drain();
    // Four files less the one undone makes 3. Comparing the whole list also shows that no copy
    // says a notice of its own.
    EXPECT_EQ(said.lines, std::vector<std::string>{"Moved 3 files"});
    EXPECT_EQ(model->noticeUndo()->which, UndoTarget::Case::batch);
    EXPECT_TRUE(fs::exists(finance + "/far1.pdf"));
    EXPECT_TRUE(fs::exists(finance + "/far2.pdf"));
}

// ---- Undo

TEST_F(ManyFiles, UndoPutsOneFileBackAndAnAutomaticRouteAsksAgain) {
    const std::uint64_t id = arrive("Invoice.pdf");
    model->move(id);
    const Uuid record = model->history().back().id;
    // Makes the finished move look like one its route did by itself, which is what the undo below
    // reacts to.
    AppModelTestAccess::editState(*model, [&](LumaroState& s) {
        s.history.back().automatic = true;
        s.routes.front().mode = RouteMode::automatic;
    });
    const std::int64_t corrections = model->route(pdfRoute)->corrections;
    EXPECT_EQ(model->undoLastTitle(), "Undo Move of “Invoice.pdf”");

    model->undo(UndoTarget::record(record));
    EXPECT_EQ(model->notice(), "Moved back to Downloads");
    EXPECT_FALSE(model->noticeUndo());
    EXPECT_TRUE(fs::exists(kit.home / "Downloads/Invoice.pdf"));
    EXPECT_TRUE(model->history().back().undone);
    EXPECT_EQ(status(id), Status::boarding);
    EXPECT_FALSE(model->departure(id)->recordID);
    // Undoing an automatic move counts as a correction, and the route goes back to asking before
    // it moves anything.
    EXPECT_EQ(model->route(pdfRoute)->mode, RouteMode::ask);
    EXPECT_EQ(model->route(pdfRoute)->corrections, corrections + 1);
    EXPECT_FALSE(model->undoLastTitle());

    // Lets the notice of the first undo run out, so that a notice after the second one could come
    // only from it.
    kit.time.advance(10s);
    model->undo(record); // undone already: nothing, said nothing
    EXPECT_FALSE(model->notice());

    // Gone since: the mover's sentence, and the record can be tried again later.
    model->move(id);
    // Taken away behind the model's back. The undo fails, so the record stays not undone and the
    // departure stays departed.
    fs::remove(finance + "/Invoice.pdf");
    model->undoLast();
    ASSERT_TRUE(model->notice());
    EXPECT_EQ(*model->notice(), MoveError::nothingToUndo(finance + "/Invoice.pdf").sentence());
    EXPECT_FALSE(model->history().back().undone);
    EXPECT_EQ(status(id), Status::departed);
}

// The folder a file came from is gone, as the mount point of a drive that is not plugged in: undo does
// not make it again (the file would hide there), and works once the folder is back.
TEST_F(ManyFiles, UndoRefusesWhenTheFolderAFileCameFromIsGone) {
    const std::string downloads = kit.home / "Downloads";
    const std::uint64_t id = arrive("Invoice.pdf");
    model->move(id);
    fs::remove_all(downloads);

    model->undoLast();
    EXPECT_EQ(model->notice(), MoveError::destinationMissing(downloads).sentence());
    EXPECT_FALSE(fs::exists(downloads));
    EXPECT_TRUE(fs::exists(finance + "/Invoice.pdf"));
    EXPECT_FALSE(model->history().back().undone);
    EXPECT_EQ(status(id), Status::departed);

    fs::create_directories(downloads);
    // The refused attempt left the record as it was, so the same move is still the last one to
    // undo and needs no new move first.
    model->undoLast();
    EXPECT_EQ(model->notice(), "Moved back to Downloads");
    EXPECT_TRUE(fs::exists(downloads + "/Invoice.pdf"));
}

TEST_F(ManyFiles, ABatchIsUndoneNewestFirstWithEveryFileBackWhereItWas) {
    std::vector<std::uint64_t> ids;
    for (const char* name : {"one.pdf", "two.pdf", "three.pdf"})
        ids.push_back(arrive(name));
    model->moveAll();
    ASSERT_EQ(model->notice(), "Moved 3 files");
    // Copied before the undo, for the repeat at the end.
    const Uuid batch = *model->history().back().batchID;
    EXPECT_EQ(model->undoLastTitle(), "Undo Last 3 Moves");

    // Drops the lines logged by the moves, so that the order is read from the undo alone.
    kit.log.lines.clear();
    model->undoLast();
    EXPECT_EQ(model->notice(), "Moved 3 files back");
    std::vector<std::string> order;
    for (const std::string& line : kit.log.lines) {
        // Cuts the name out of "undo <name> …". For three.pdf the next space is at 14, and 14 − 5
        // gives its 9 characters. It works because the names used here have no spaces.
        if (line.starts_with("undo ")) order.push_back(line.substr(5, line.find(' ', 5) - 5));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"three.pdf", "two.pdf", "one.pdf"}));
    for (const char* name : {"one.pdf", "two.pdf", "three.pdf"})
        EXPECT_TRUE(fs::exists(kit.home / ("Downloads/" + std::string(name)))) << name;
    for (const std::uint64_t id : ids)
        EXPECT_EQ(status(id), Status::boarding);

    kit.time.advance(10s);
    model->undoBatch(batch); // all undone: says nothing
    EXPECT_FALSE(model->notice());
}

// The notice of a batch undo depends on how its files fare: back at once, failed, or still being
// copied back.
TEST_F(ManyFiles, BatchUndoWordings) {
    if (const auto why = test::OtherDeviceDir::unavailable()) GTEST_SKIP() << *why;
    test::OtherDeviceDir other;
    const std::uint64_t near = arrive("near.pdf");
    const std::uint64_t gone = arrive("gone.pdf");
    const std::uint64_t far = arriveOn(other, "far.pdf");
    model->moveAll();
    kit.executor.drain();
    ASSERT_EQ(model->notice(), "Moved 3 files");
    const Uuid batch = *model->history().back().batchID;
    fs::remove(finance + "/gone.pdf");

    model->undoBatch(batch);
    // near.pdf is back and gone.pdf failed, which accounts for two of the three. The third,
    // far.pdf, is still copying and gets its own notice after the drain.
    EXPECT_EQ(model->notice(), "Undid 1 of 3 · 1 couldn't be undone (moved or changed since)");
    EXPECT_EQ(status(near), Status::boarding);
    EXPECT_EQ(status(gone), Status::departed);
    EXPECT_EQ(status(far), Status::moving);
    kit.executor.drain();
    EXPECT_EQ(model->notice(), "Moved back to " + Paths::lastComponent(other.path()));
    EXPECT_TRUE(fs::exists(other / "far.pdf"));

    // Nothing fails, one file comes back from another drive.
    const std::uint64_t again = arrive("again.pdf");
    const std::uint64_t far2 = arriveOn(other, "far2.pdf");
    model->setSelection({again, far2});
    model->boardSelected();
    kit.executor.drain();
    const Uuid second = *model->history().back().batchID;
    model->undoBatch(second);
    // again.pdf is back already and goes unmentioned: with no failure, the notice counts just the
    // copies still to come.
    EXPECT_EQ(model->notice(), "Moving 1 file back from another drive…");
    EXPECT_EQ(status(again), Status::boarding);
    kit.executor.drain();
    EXPECT_EQ(model->notice(), "Moved back to " + Paths::lastComponent(other.path()));
}

TEST_F(ManyFiles, ACopyBackIsRefusedASecondStartWhileItRuns) {
    if (const auto why = test::OtherDeviceDir::unavailable()) GTEST_SKIP() << *why;
    test::OtherDeviceDir other;
    const std::uint64_t id = arriveOn(other, "far.pdf");
    model->move(id);
    kit.executor.drain();
    const Uuid record = model->history().back().id;

    // Starts the copy back without running it. Until the drain the record is neither undone nor
    // free to be undone again.
    model->undo(record);
    EXPECT_EQ(status(id), Status::moving);
    EXPECT_TRUE(model->isUndoing(record));
    EXPECT_EQ(kit.executor.waiting(WorkPriority::userInitiated), 1u);
    // Taken before the repeated calls, to compare with what is shown after them.
    const auto progress = model->runner().shownAs(id)->progress;
    model->undo(record);
    model->undoLast();
    EXPECT_EQ(kit.executor.waiting(WorkPriority::userInitiated), 1u) << "no second copy back";
    EXPECT_EQ(model->runner().shownAs(id)->progress, progress) << "the first one's progress stays";
    EXPECT_EQ(model->undoLastTitle(), std::nullopt) << "nothing else is left to undo";

    kit.executor.drain();
    EXPECT_FALSE(model->isUndoing(record));
    EXPECT_TRUE(model->history().back().undone);
    EXPECT_TRUE(fs::exists(other / "far.pdf"));
    EXPECT_FALSE(fs::exists(finance + "/far.pdf"));
    // A reference into the model's own list, so the address check below shows that the lookup by
    // number leads to this very entry.
    const Departure& back = model->departures().back();
    EXPECT_EQ(back.status, Status::boarding);
    EXPECT_EQ(back.id(), fileNumber(other / "far.pdf")) << "the copy is a new file";
    EXPECT_EQ(model->departure(back.id()), &back) << "found by its new number";
    EXPECT_EQ(model->departure(id), nullptr) << "and no more by its old one";
    // The copy ended under a new number, so a tag left on the old one would point to no departure.
    EXPECT_EQ(std::ranges::count(model->tagIDs(), id), 0);
}

TEST_F(ManyFiles, UndoAfterARestartAddsAWaitingFile) {
    const std::uint64_t id = arrive("Invoice.pdf");
    model->move(id);
    // Stands in for a restart: the departures and tags are gone while the history remains, so the
    // undo has to build the waiting file from its record.
    AppModelTestAccess::setDepartures(*model, {});
    AppModelTestAccess::setTags(*model, {});
    model->undoLast();
    ASSERT_EQ(model->departures().size(), 1u);
    const Departure& d = model->departures().back();
    EXPECT_EQ(d.status, Status::boarding);
    ASSERT_TRUE(d.proposal);
    EXPECT_EQ(d.proposal->routeID, pdfRoute);
    EXPECT_TRUE(model->tagIDs().empty());
}

// ---- Selection, focus and board keys

TEST_F(ManyFiles, SelectionTogglesAndExtendsOverWaitingFilesOnly) {
    const std::uint64_t a = arrive("a.pdf");
    const std::uint64_t b = arrive("b.pdf");
    const std::uint64_t c = arrive("c.pdf");
    const std::uint64_t d = arrive("d.pdf");
    model->hold(b);
    // The order on the board is handed in by the caller; a range is worked out from positions in
    // it.
    const std::vector<std::uint64_t> order{a, b, c, d};

    model->toggleSelection(b); // held: not selectable
    EXPECT_TRUE(model->selection().empty());
    model->extendSelection(c, order); // nothing selected: only the clicked file
    EXPECT_EQ(model->selection(), (std::set<std::uint64_t>{c}));
    model->toggleSelection(d);
    model->extendSelection(a, order); // from a down to the lowest selected, skipping the held file
    EXPECT_EQ(model->selection(), (std::set<std::uint64_t>{a, c, d}));
    model->toggleSelection(c);
    EXPECT_EQ(model->selection(), (std::set<std::uint64_t>{a, d}));
    // An id that isn't in the order gives no range, and the selection stays as it was.
    model->extendSelection(12345, order);
    EXPECT_EQ(model->selection(), (std::set<std::uint64_t>{a, d}));
    model->selectAllWaiting();
    EXPECT_EQ(model->selection(), (std::set<std::uint64_t>{a, c, d}));
    model->clearSelection();
    EXPECT_TRUE(model->selection().empty());

    // A selected file that stopped waiting (a copy started meanwhile) can still be let go, and not
    // taken again.
    model->setSelection({a, c});
    auto all = model->departures();
    for (Departure& x : all) {
        if (x.id() == a) x.status = Status::moving;
    }
    AppModelTestAccess::setDepartures(*model, all);
    model->toggleSelection(a);
    EXPECT_EQ(model->selection(), (std::set<std::uint64_t>{c}));
    model->toggleSelection(a);
    EXPECT_EQ(model->selection(), (std::set<std::uint64_t>{c}));
}

TEST_F(ManyFiles, BoardKeysMoveTheFocusAndThePreview) {
    arrive("a.pdf");
    arrive("b.pdf");
    arrive("c.pdf");
    model->setBoardOpen(true);
    const std::vector<std::uint64_t> order = model->departureOrder();
    ASSERT_EQ(order.size(), 3u);
    const auto path = [&](int i) { return model->departure(order[static_cast<std::size_t>(i)])->facts.path; };
    using Key = AppModel::BoardKey;
    // Focus is an index into order. Without a focus, down starts at the first file and up at the
    // last, 2; at the ends the focus stops and doesn't wrap. While previewing, an arrow takes the
    // preview along: from 1, down calls it for file 2. Escape is used only to close a preview, and
    // space needs a focused file.
    const struct {
        std::optional<int> focus;
        bool previewing;
        Key key;
        bool used;
        std::optional<int> focusAfter;
        std::optional<std::string> call; // the preview call, with the file's index
    } cases[] = {
        {std::nullopt, false, Key::down, true, 0, std::nullopt},
        {std::nullopt, false, Key::up, true, 2, std::nullopt},
        {2, false, Key::down, true, 2, std::nullopt},
        {0, false, Key::up, true, 0, std::nullopt},
        {1, true, Key::down, true, 2, "2"},
        {1, true, Key::up, true, 0, "0"},
        {1, false, Key::space, true, 1, "1"},
        {1, true, Key::space, true, 1, "close"},
        {std::nullopt, false, Key::space, false, std::nullopt, std::nullopt},
        {std::nullopt, true, Key::escape, true, std::nullopt, "close"},
        {1, false, Key::escape, false, 1, std::nullopt},
        {std::nullopt, false, Key::enter, false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << static_cast<int>(c.key) << " focus "
                                        << c.focus.value_or(-1) << " previewing " << c.previewing);
        model->setFocused(c.focus ? std::optional(order[static_cast<std::size_t>(*c.focus)]) : std::nullopt);
        kit.effects.previewing = c.previewing;
        // Cleared after the focus is set, so that the key alone answers for the calls compared
        // below.
        kit.effects.calls.clear();
        EXPECT_EQ(model->handleBoardKey(c.key), c.used);
        EXPECT_EQ(model->focused(), c.focusAfter
                                        ? std::optional(order[static_cast<std::size_t>(*c.focusAfter)])
                                        : std::nullopt);
        // Holds one call or none, and comparing whole lists also rejects an extra call.
        std::vector<std::string> calls;
        if (c.call)
            calls.push_back("preview " +
                            (*c.call == "close" ? std::string("(close)") : path(std::stoi(*c.call))));
        EXPECT_EQ(kit.effects.calls, calls);
    }

    // Not used while the board is closed, on another tab or before the welcome.
    model->setFocused(order[0]);
    model->setTab(AppModel::Tab::departed);
    EXPECT_FALSE(model->handleBoardKey(Key::down));
    // Each step puts the condition before it right again, so that just one reason is left for the
    // key to be refused.
    model->setTab(AppModel::Tab::departures);
    model->setBoardOpen(false);
    EXPECT_FALSE(model->handleBoardKey(Key::down));
    model->setBoardOpen(true);
    AppModelTestAccess::editState(*model, [](LumaroState& s) { s.welcomed = false; });
    EXPECT_FALSE(model->handleBoardKey(Key::down));
}

TEST_F(ManyFiles, ReturnActsOnTheFocusedFileAfterMovingTheFocusOn) {
    AppModelTestAccess::editState(*model, [](LumaroState& s) { s.settings.clashes = ClashPolicy::ask; });
    test::writeFile(finance + "/clash.pdf", "older");
    const std::uint64_t clash = arrive("clash.pdf");
    model->move(clash); // asks: keep both?
    const std::uint64_t loose = arrive("loose.unknownext");
    const std::uint64_t plain = arrive("plain.pdf");
    model->setBoardOpen(true);
    const std::vector<std::uint64_t> order = model->departureOrder();
    ASSERT_EQ(order.size(), 3u);

    // The order is a snapshot from before the first key press; the files above the current one
    // have been acted on by then.
    for (const std::uint64_t id : order) {
        model->setFocused(id);
        // The next file below that still waits, else the focus stays.
        const auto below = std::find_if(std::ranges::find(order, id) + 1, order.end(),
                                        [&](std::uint64_t x) { return status(x) == Status::boarding; });
        // Worked out before the key press, because the press changes statuses. On the last file
        // nothing waits below, so the focus stays on it.
        const std::optional<std::uint64_t> next = below == order.end() ? id : *below;
        kit.effects.calls.clear();
        EXPECT_TRUE(model->handleBoardKey(AppModel::BoardKey::enter));
        EXPECT_EQ(model->focused(), next);
        if (id == clash) {
            // Return answers the open question with yes: both files are kept, and the new one gets
            // a number in its name.
            EXPECT_EQ(model->history().back().name, "clash 2.pdf");
        } else if (id == loose) {
            // No folder is known for this extension, so Return asks for one and moves nothing yet.
            ASSERT_EQ(kit.effects.calls.size(), 1u);
            EXPECT_TRUE(kit.effects.calls[0].starts_with("chooseFolder Move “loose.unknownext” to…"));
        } else {
            EXPECT_EQ(status(plain), Status::departed);
        }
    }
    // Return on a file that is moving or moved does nothing and is left to the board's default.
    const std::uint64_t copying = arrive("copying.pdf");
    auto all = model->departures();
    for (Departure& d : all) {
        if (d.id() == copying) d.status = Status::moving;
    }
    AppModelTestAccess::setDepartures(*model, all);
    for (const std::uint64_t id : {copying, plain}) {
        SCOPED_TRACE(id == copying ? "moving" : "moved");
        // Files that are moving or moved keep their row on the board, so the focus can rest on
        // them.
        ASSERT_EQ(std::ranges::count(model->departureOrder(), id), 1);
        model->setFocused(id);
        const std::size_t moves = model->history().size();
        kit.effects.calls.clear();
        EXPECT_FALSE(model->handleBoardKey(AppModel::BoardKey::enter));
        EXPECT_EQ(model->focused(), id);
        EXPECT_EQ(model->history().size(), moves);
        EXPECT_TRUE(kit.effects.calls.empty());
    }

    // A moved file previews from where it now lies.
    EXPECT_EQ(model->previewURL(plain), finance + "/plain.pdf");
    // A file still waiting previews from where it landed, and an id without a departure has no
    // preview.
    EXPECT_EQ(model->previewURL(loose), kit.home / "Downloads/loose.unknownext");
    EXPECT_FALSE(model->previewURL(999999));
}

} // namespace
} // namespace lumaro
