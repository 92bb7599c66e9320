/*
 * Follows files along their whole way through the model, using real files in a temporary home:
 * they settle, get a proposal, wait on the board, and are moved, held, refused or thrown away. The
 * clock, the executor and the folder chooser are controlled by the tests, so timers, background
 * copies and answers happen when a test says so. Results are checked in several places at once: on
 * disk, in the departures and tags, in the history and in the log. File numbers identify a
 * departure throughout, because names can change or be reused.
 */
#include "LumaroCore/Facts/Paths.h"
#include "LumaroUI/Model/AppModel.h"
#include "Platform/System/FileStat.h"
#include "Support/ModelKit/ModelKit.h"
#include "Support/ModelKit/RoadFixture.h"
#include "Support/OtherDevice.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace lumaro {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::AppModelTestAccess;
using test::fileNumber;

class Road : public test::RoadFixture {
protected:
    // The id must belong to an existing route, as the pointer is followed unchecked. Looking it up
    // at each use gives the route's present values.
    const Route& routeNamed(const Uuid& id) { return *model->route(id); }
};

TEST_F(Road, ANewFileSettlesIsProposedMovedRecordedAndConfirmsItsRoute) {
    kit.effects.frontApp = "Browser";
    const std::string path = test::land(kit.home, "Downloads/Invoice.pdf", "%PDF");
    const std::uint64_t id = fileNumber(path);
    AppModelTestAccess::settle(*model, path);
    // Three readings at 0.9 s make 2.7 s. Stopping 1 ms short shows that the file does not arrive
    // on the second reading.
    kit.time.advance(2699ms);
    EXPECT_TRUE(model->departures().empty()) << "three readings 0.9 s apart come first";
    kit.time.advance(1ms);
    ASSERT_EQ(model->departures().size(), 1u);
    const Departure& waiting = model->departures()[0];
    EXPECT_EQ(waiting.status, Departure::Status::boarding);
    ASSERT_TRUE(waiting.proposal);
    EXPECT_EQ(waiting.proposal->directory, finance);
    EXPECT_EQ(waiting.proposal->routeID, pdfRoute);
    EXPECT_EQ(model->tagIDs(), std::vector<std::uint64_t>{id});
    EXPECT_TRUE(AppModelTestAccess::settler(*model).files().empty());
    EXPECT_TRUE(kit.log.contains("arrive Invoice.pdf kind=document host=- → Documents › Finance ["));

    // The clock stands still during the move, so the time taken here must equal both the record's
    // time and the route's last use exactly.
    const Date movedAt = kit.time.now();
    model->move(id);
    const std::string landed = finance + "/Invoice.pdf";
    ASSERT_TRUE(fs::exists(landed));
    EXPECT_FALSE(fs::exists(path));
    ASSERT_EQ(model->history().size(), 1u);
    const MoveRecord& record = model->history()[0];
    // A complete record is built so that the comparison also covers fields the test does not set,
    // which must keep their defaults. The id is copied from the result because it is new for each
    // move.
    MoveRecord expected;
    expected.id = record.id;
    expected.name = "Invoice.pdf";
    expected.from = path;
    expected.to = landed;
    expected.at = movedAt;
    expected.gate = "Finance";
    expected.pathLabel = "Documents › Finance";
    expected.routeID = pdfRoute;
    expected.kind = FileKind::document;
    // A move within one file system is a rename and keeps the file number, so the record can carry
    // the number the file arrived with.
    expected.fileID = id;
    expected.device = sys::statPath(landed, false)->device;
    EXPECT_EQ(record, expected);
    EXPECT_EQ(model->departure(id)->status, Departure::Status::departed);
    EXPECT_EQ(model->departure(id)->recordID, record.id);
    EXPECT_EQ(routeNamed(pdfRoute).uses, 1);
    EXPECT_EQ(routeNamed(pdfRoute).lastUsedAt, movedAt);
    // Remembers the moved file by its number, so its appearance in the new folder is not taken for
    // an arrival.
    EXPECT_EQ(AppModelTestAccess::movedByLumaro(*model).count(id), 1u);

    // The state is written with a delay, so it has to be flushed before the file can be read back.
    model->flush();
    const auto saved = LumaroState::decoded(test::readFile(kit.home.stateFile()));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->history.size(), 1u);
}

TEST_F(Road, AnAutomaticRouteMovesASettledFileOnArrivalButNotOneThatNeverSettled) {
    // The mode is set before the file arrives, because the decision to move on its own falls at
    // arrival.
    model->setMode(pdfRoute, RouteMode::automatic);
    const std::uint64_t id = arrive("Statement.pdf");
    EXPECT_TRUE(fs::exists(finance + "/Statement.pdf"));
    EXPECT_TRUE(model->departure(id)->automatic);
    EXPECT_EQ(model->departure(id)->status, Departure::Status::departed);
    EXPECT_EQ(model->tagIDs(), std::vector<std::uint64_t>{id}) << "announced with its tag by default";
    EXPECT_TRUE(model->history().back().automatic);

    // A download that keeps growing arrives after 120 readings and waits for the user.
    const std::string growing = test::land(kit.home, "Downloads/Growing.pdf", "x");
    AppModelTestAccess::settle(*model, growing);
    for (int i = 1; i < 120; ++i) {
        kit.time.advance(900ms);
        // The file grows after each of the first 119 readings, so no two readings see the same
        // size. The loop takes 107.1 s, and the next 0.9 s brings reading 120, where the waiting
        // ends.
        test::writeFile(growing, std::string(static_cast<std::size_t>(i) + 1, 'x'));
    }
    EXPECT_FALSE(model->departure(fileNumber(growing)));
    kit.time.advance(900ms);
    ASSERT_TRUE(model->departure(fileNumber(growing)));
    EXPECT_EQ(model->departure(fileNumber(growing))->status, Departure::Status::boarding);
    // The route is still automatic here. The file stays because it may be incomplete, and moving
    // it is left to the user.
    EXPECT_TRUE(fs::exists(growing));
}

// Shown nowhere once its tag has gone, an automatic move keeps nothing but its history record: a tray
// app running for weeks must not hold a departure for every file it ever moved.
TEST_F(Road, AnAutomaticMoveLeavesNoDepartureOnceItsTagHasGone) {
    model->setMode(pdfRoute, RouteMode::automatic);
    const std::uint64_t announced = arrive("Announced.pdf");
    ASSERT_TRUE(model->departure(announced)) << "its tag shows it";
    // For an automatic move the tag is the last thing that shows the departure, so dismissing it
    // removes the departure as well.
    model->dismissTag(announced);
    EXPECT_FALSE(model->departure(announced));

    // Without the announcement there is no tag, and the departure must go as soon as the move is
    // done.
    model->update([](LumaroSettings& s) { s.announceAutomatic = false; });
    const std::uint64_t quiet = arrive("Quiet.pdf");
    EXPECT_TRUE(fs::exists(finance + "/Quiet.pdf"));
    EXPECT_FALSE(model->departure(quiet));
    EXPECT_TRUE(model->departures().empty());
    ASSERT_EQ(model->history().size(), 2u);

    // Undo still puts it back, as a waiting file.
    model->undo(model->history().back().id);
    EXPECT_TRUE(fs::exists(kit.home / "Downloads/Quiet.pdf"));
    // The departure was already gone, so undo has to create a new one from the history record.
    ASSERT_EQ(model->departures().size(), 1u);
    EXPECT_EQ(model->departures().front().status, Departure::Status::boarding);
}

TEST_F(Road, TheFifthUseWithoutCorrectionOffersAutomaticModeOncePerRun) {
    for (int i = 1; i <= 6; ++i) {
        const std::uint64_t id = arrive("Doc" + std::to_string(i) + ".pdf");
        model->move(id);
        EXPECT_EQ(routeNamed(pdfRoute).uses, i);
        if (i < 5) {
            EXPECT_FALSE(model->autoOffer()) << i;
        }
        if (i == 5) {
            EXPECT_EQ(model->autoOffer(), pdfRoute);
            EXPECT_EQ(kit.changes->of("autoOffer").back().animation, Animation::spring(0.36, 0.8));
            // Dismissing must not clear the memory that the offer was made, or the sixth use would
            // bring it up again.
            model->dismissAutoOffer();
        }
        if (i == 6) {
            EXPECT_FALSE(model->autoOffer()) << "offered once in a run";
        }
    }
    // Offering alone changes nothing; the mode changes when the offer is accepted.
    EXPECT_EQ(routeNamed(pdfRoute).mode, RouteMode::ask);
}

// The offer is for a route that asks. One switched in the routes list while its offer waited behind
// the open board has had its answer; one switched before its fifth use is never offered.
TEST_F(Road, OnlyARouteThatAsksIsOfferedAutomaticMode) {
    const struct {
        RouteMode mode;
        bool offerStays;
    } cases[] = {{RouteMode::automatic, false}, {RouteMode::off, false}, {RouteMode::ask, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode.rawValue());
        AppModelTestAccess::editState(*model, [&](LumaroState& s) {
            // Four uses make the next move the fifth, which triggers the offer without moving five
            // files in each row.
            s.routes.front().uses = 4;
            s.routes.front().mode = RouteMode::ask;
        });
        // The route was already offered in the row before, and an offer is made once in a run.
        // Forgetting it lets each row start afresh.
        AppModelTestAccess::offeredAuto(*model).clear();
        model->setBoardOpen(true);
        model->move(arrive("Fifth " + std::string(c.mode.rawValue()) + ".pdf"));
        ASSERT_EQ(model->autoOffer(), pdfRoute);
        // Setting the mode to ask again is no answer to the offer, so it stays; automatic and off
        // both settle the question and withdraw it.
        model->setMode(pdfRoute, c.mode);
        EXPECT_EQ(model->autoOffer().has_value(), c.offerStays);
        model->setBoardOpen(false);
        // Clears the offer that the ask row leaves standing, which would otherwise spoil the last
        // check of this test.
        model->dismissAutoOffer();
    }

    AppModelTestAccess::editState(*model, [&](LumaroState& s) { s.routes.front().uses = 4; });
    AppModelTestAccess::offeredAuto(*model).clear();
    // The order matters: the route is automatic before its fifth use. The use is still counted,
    // but there is nothing left to offer.
    model->setMode(pdfRoute, RouteMode::automatic);
    arrive("Fifth.pdf"); // moves on its own
    EXPECT_TRUE(fs::exists(finance + "/Fifth.pdf"));
    EXPECT_EQ(routeNamed(pdfRoute).uses, 5);
    EXPECT_FALSE(model->autoOffer());
}

TEST_F(Road, AcceptingTheOfferMakesTheNextFileMoveOnItsOwn) {
    for (int i = 1; i <= 5; ++i)
        model->move(arrive("Doc" + std::to_string(i) + ".pdf"));
    ASSERT_EQ(model->autoOffer(), pdfRoute);
    // Accepting does two things: it takes the offer away and switches the route to automatic,
    // which the next arrival then obeys.
    model->acceptAutoOffer();
    EXPECT_FALSE(model->autoOffer());
    EXPECT_EQ(routeNamed(pdfRoute).mode, RouteMode::automatic);
    arrive("Doc6.pdf");
    EXPECT_TRUE(fs::exists(finance + "/Doc6.pdf"));
}

TEST_F(Road, AFolderTheUserChoosesTeachesARouteAndCorrectsTheProposingOne) {
    const std::string taxes = kit.home / "Documents/Taxes";
    fs::create_directories(taxes);
    const std::uint64_t id = arrive("Return.pdf");
    // Queues the answer for the next chooser. Once the queue is empty, a chooser behaves as if it
    // had been cancelled.
    kit.effects.chosenFolders.push_back(taxes);
    model->choose(id);
    // The chooser opens at the proposed folder. For a file without a proposal, further down, it
    // opens at the home folder.
    EXPECT_EQ(kit.effects.calls.back(), "chooseFolder Move “Return.pdf” to… @ " + finance + " [Move Here]");
    EXPECT_TRUE(fs::exists(taxes + "/Return.pdf"));
    EXPECT_EQ(model->notice(), "Learned · .pdf files → Documents › Taxes");
    const Route& corrected = routeNamed(pdfRoute);
    EXPECT_EQ(corrected.target, Target::folder(taxes)) << "the learner corrects the route for .pdf";
    const MoveRecord& record = model->history().back();
    EXPECT_EQ(record.gate, "Taxes");
    EXPECT_EQ(record.pathLabel, "Documents › Taxes");
    // The record names the corrected route, whose id is unchanged: the existing route gets a new
    // target instead of a second route being added.
    EXPECT_EQ(record.routeID, pdfRoute);

    // A file with no route opens the chooser; a cancelled chooser changes nothing.
    const std::uint64_t unsorted = arrive("notes.xyz");
    ASSERT_TRUE(model->departure(unsorted)->isUnsorted());
    model->move(unsorted);
    EXPECT_EQ(kit.effects.calls.back(),
              "chooseFolder Move “notes.xyz” to… @ " + kit.home.path() + " [Move Here]");
    EXPECT_EQ(model->departure(unsorted)->status, Departure::Status::boarding);

    // Choosing the folder it already lies in keeps it there.
    kit.effects.chosenFolders.push_back(kit.home / "Downloads");
    model->choose(unsorted);
    EXPECT_EQ(model->departure(unsorted)->status, Departure::Status::held);
    // The hold is also kept in the state by file number, not just as the status of the departure.
    EXPECT_TRUE(model->state().held.contains(unsorted));
}

TEST_F(Road, NameClashesFollowThePolicy) {
    const struct {
        ClashPolicy policy;
        Departure::Status status;
        std::optional<std::string> notice;
        bool keptBoth;
    } cases[] = {
        {ClashPolicy::keepBoth, Departure::Status::departed, std::nullopt, true},
        {ClashPolicy::skip, Departure::Status::held,
         "Skipped “report.pdf”: “report.pdf” is already in Finance. It stays in Downloads.", false},
        {ClashPolicy::ask, Departure::Status::boarding,
         "“report.pdf” is already in Finance. Keep both, or leave this one in Downloads?", false},
    };
    // This file must survive each policy with its old content; the arrivals contain “newer”, so an
    // overwrite would show.
    test::writeFile(finance + "/report.pdf", "older");
    for (const auto& c : cases) {
        AppModelTestAccess::editState(*model, [&](LumaroState& s) { s.settings.clashes = c.policy; });
        // The skip row leaves its file in Downloads, and the ask row needs a fresh one under the
        // same name.
        fs::remove(kit.home / "Downloads/report.pdf");
        const std::uint64_t id = arrive("report.pdf", "newer");
        model->move(id);
        const std::string name = c.policy.title().data();
        EXPECT_EQ(model->departure(id)->status, c.status) << name;
        if (c.notice) {
            EXPECT_EQ(model->notice(), c.notice) << name;
        }
        EXPECT_EQ(fs::exists(finance + "/report 2.pdf"), c.keptBoth) << name;
        EXPECT_EQ(test::readFile(finance + "/report.pdf"), "older") << name;
        if (c.policy == ClashPolicy::ask) {
            // The departure remembers that it waits because of a clash, which is what keepBoth()
            // answers. Its failure repeats the notice, so the question remains on the file once
            // the notice has gone.
            EXPECT_EQ(model->departure(id)->clash, (Departure::Clash{std::nullopt, false}));
            EXPECT_EQ(model->departure(id)->failure, c.notice);
            EXPECT_EQ(model->tagIDs().back(), id);
            // Keeping both finishes the move under the next free name and clears the clash.
            model->keepBoth(id);
            EXPECT_EQ(model->departure(id)->status, Departure::Status::departed);
            EXPECT_FALSE(model->departure(id)->clash);
            EXPECT_EQ(model->history().back().name, "report 2.pdf");
        }
        if (c.policy == ClashPolicy::skip) {
            EXPECT_TRUE(model->state().held.contains(id));
            // A skipped file is held and needs no answer, so its tag goes; under ask the tag has
            // to stay.
            EXPECT_EQ(std::ranges::count(model->tagIDs(), id), 0);
        }
        // Without this removal the next row would find the second copy already there and its check
        // for it would fail.
        fs::remove(finance + "/report 2.pdf");
        // Lets the notice of this row run out, so the next row cannot match a text left over from
        // it.
        kit.time.advance(10s);
    }
}

TEST_F(Road, AFailedMoveShowsOnItsTagAndAsANoticeAndAGoneDriveTakesTheRouteBackToAsking) {
    // The route's own folder is gone: nothing is created, the file waits saying why.
    fs::remove_all(finance);
    model->setMode(pdfRoute, RouteMode::automatic);
    const std::uint64_t id = arrive("Bill.pdf");
    // Points into the model's departures and is read before anything else changes them; later
    // checks look the file up again.
    const Departure* d = model->departure(id);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->status, Departure::Status::boarding);
    ASSERT_TRUE(d->failure);
    // One text serves both places: the notice passes, while the failure stays with the waiting
    // file.
    EXPECT_EQ(model->notice(), d->failure);
    EXPECT_EQ(model->tagIDs(), std::vector<std::uint64_t>{id});
    EXPECT_FALSE(fs::exists(finance));
    EXPECT_EQ(routeNamed(pdfRoute).mode, RouteMode::ask)
        << "a route whose folder has gone stops moving on its own";
    EXPECT_TRUE(kit.log.contains("move failed Bill.pdf: destinationMissing("));
    // A file that did not move must not be marked as moved, or a later event about it would be
    // ignored.
    EXPECT_EQ(AppModelTestAccess::movedByLumaro(*model).count(id), 0u);

    // A refused destination, with the board open: the failure shows on the row, no tag comes back.
    model->expireTag(id);
    model->setBoardOpen(true);
    kit.effects.chosenFolders.push_back("/usr/share");
    model->choose(id);
    // The open board already shows the file, so the new failure is put there and the expired tag
    // does not return.
    EXPECT_TRUE(model->tagIDs().empty());
    EXPECT_EQ(model->departure(id)->failure, model->notice());
    EXPECT_TRUE(fs::exists(kit.home / "Downloads/Bill.pdf"));
}

TEST_F(Road, TheHistoryKeepsTheNewest2000Moves) {
    std::vector<MoveRecord> full;
    for (int i = 0; i < 2000; ++i)
        full.push_back(test::moved("old" + std::to_string(i), kit.time.now()));
    // Fills the history to its limit directly. The single move that follows makes 2001 entries, so
    // old0 is dropped from the front and old1 becomes the oldest.
    AppModelTestAccess::editState(*model, [&](LumaroState& s) { s.history = full; });
    model->move(arrive("new.pdf"));
    ASSERT_EQ(model->history().size(), 2000u);
    EXPECT_EQ(model->history().front().name, "old1");
    EXPECT_EQ(model->history().back().name, "new.pdf");
    EXPECT_EQ(model->history().capacity(), 2000u) << "a full history does not double for one more move";
}

TEST_F(Road, ADriveThatIsNotConnectedIsSaidAndNothingIsCreated) {
    // The random part ensures that no such mount point exists, whatever the machine has connected.
    const std::string drive = "/mnt/lumaro-absent-" + Uuid::random().string();
    AppModelTestAccess::editState(*model, [&](LumaroState& s) {
        s.routes.front().target = Target::folder(drive + "/Documents");
        s.routes.front().mode = RouteMode::automatic;
    });
    const std::uint64_t id = arrive("Far.pdf");
    ASSERT_TRUE(model->departure(id)->failure);
    // The message has to name the missing drive, so the user knows which one to connect.
    EXPECT_NE(model->departure(id)->failure->find(Paths::lastComponent(drive)), std::string::npos)
        << *model->departure(id)->failure;
    EXPECT_EQ(model->notice(), model->departure(id)->failure);
    // Creating the missing folders here would put the file on the system drive, under the path
    // where the other drive belongs.
    EXPECT_FALSE(fs::exists(drive));
    EXPECT_TRUE(fs::exists(kit.home / "Downloads/Far.pdf"));
    EXPECT_TRUE(kit.log.contains("move failed Far.pdf: driveNotConnected("));
}

TEST_F(Road, AFolderChosenOnceTheFileLeftTheBoardMovesNothing) {
    const std::string taxes = kit.home / "Documents/Taxes";
    fs::create_directories(taxes);
    // Keeps the chooser callbacks instead of answering them, so the test can change the model
    // between the question and the answer.
    kit.effects.holdChoices = true;
    const std::uint64_t kept = arrive("Kept.pdf");
    model->choose(kept);
    model->choose(arrive("Cleared.pdf"));
    ASSERT_EQ(kit.effects.heldChoices.size(), 2u) << "the choosers return at once";

    // The file is held while its chooser is open. The late answer must find it no longer waiting
    // and leave its status alone.
    model->hold(kept);
    kit.effects.heldChoices[0](taxes);
    EXPECT_EQ(model->departure(kept)->status, Departure::Status::held);
    // The second file's departure vanishes altogether, so its callback has to look the file up
    // again rather than rely on anything from when it was asked.
    model->resetEverything();
    kit.effects.heldChoices[1](taxes);
    EXPECT_TRUE(model->history().empty());

    model->choose(arrive("Late.pdf"));
    kit.destroyModel();
    // The callback outlives the model, so it must notice that the model has gone before touching
    // it.
    kit.effects.heldChoices.back()(taxes); // the model is gone
    EXPECT_TRUE(fs::is_empty(taxes));
}

TEST_F(Road, AWaitingFileThatWentOrWasReplacedLeavesTheBoard) {
    const std::uint64_t gone = arrive("gone.pdf");
    fs::remove(kit.home / "Downloads/gone.pdf");
    model->move(gone);
    EXPECT_FALSE(model->departure(gone));
    EXPECT_EQ(model->notice(), "gone.pdf is no longer in Downloads");

    const std::uint64_t old = arrive("same.pdf", "one");
    const std::string path = kit.home / "Downloads/same.pdf";
    fs::remove(path);
    test::writeFile(path, "two");
    // The number is how a replacement is recognised, as path and name are the same; the test makes
    // no sense unless the two differ.
    ASSERT_NE(fileNumber(path), old);
    model->move(old);
    EXPECT_FALSE(model->departure(old));
    EXPECT_EQ(model->notice(), "“same.pdf” was replaced since it arrived. Lumaro will look at the new one.");
    // The move that found the replacement also starts watching it, and three readings later it
    // arrives under its own number.
    kit.time.advance(2700ms);
    ASSERT_TRUE(model->departure(fileNumber(path))) << "the new file arrives on its own";
}

TEST_F(Road, TheTrashIsAskedAgainBeforeAnythingIsThrownAway) {
    // An installer of an application that is installed goes to the Trash only while that holds.
    AppModelTestAccess::setInstalled(*model,
                                     InstalledApps(std::map<std::string, std::string>{{"editor", "Editor"}}));
    const std::uint64_t id = arrive("Editor-2.1.deb");
    ASSERT_TRUE(model->departure(id)->proposal && model->departure(id)->proposal->isTrash);
    // The application goes away after the proposal was made, so what the board says is out of date
    // when the move is asked for.
    AppModelTestAccess::setInstalled(*model, InstalledApps());
    // The move judges the file again first. With the reason for the Trash gone, it stops and
    // leaves a failure instead of throwing the file away.
    model->move(id);
    EXPECT_TRUE(fs::exists(kit.home / "Downloads/Editor-2.1.deb"));
    EXPECT_EQ(model->departure(id)->failure,
              "“Editor-2.1.deb” no longer looks like something to throw away. Check the new suggestion.");

    AppModelTestAccess::setInstalled(*model,
                                     InstalledApps(std::map<std::string, std::string>{{"editor", "Editor"}}));
    model->move(id); // the failure stands while the proposal is not a Trash one any more
    // Takes the first installer out of the waiting files before the second one arrives, with the
    // application installed again.
    model->hold(id);
    const std::uint64_t again = arrive("Editor-2.2.deb");
    model->move(again);
    EXPECT_FALSE(fs::exists(kit.home / "Downloads/Editor-2.2.deb"));
    const MoveRecord& record = model->history().back();
    EXPECT_TRUE(record.toTrash);
    EXPECT_EQ(record.gate, "Trash");
    // The record gives the actual place inside the trash folder.
    EXPECT_TRUE(fs::exists(record.to));
    EXPECT_TRUE(record.to.starts_with(kit.home.folders().trash));
}

TEST_F(Road, ACopyToAnotherDriveRunsInTheBackgroundAndCanBeCancelled) {
    if (const auto why = test::OtherDeviceDir::unavailable()) GTEST_SKIP() << *why;
    test::OtherDeviceDir other;
    // 4 << 20 is 4 MiB, compared by size after the cancelled copy to show that the source is
    // whole.
    const std::string big(4 << 20, 'x');
    // Hands the file to the model directly, without settling, since the other device lies outside
    // the watched home. It returns the number by which the tests find the departure.
    const auto arriveThere = [&](const std::string& name) {
        test::writeFile(other / name, big);
        model->arrive(*FileFacts::read(other / name, kit.time.now()), std::nullopt, true);
        return fileNumber(other / name);
    };

    const std::uint64_t cancelled = arriveThere("Cancelled.pdf");
    model->move(cancelled);
    EXPECT_EQ(model->departure(cancelled)->status, Departure::Status::moving);
    EXPECT_EQ(model->departure(cancelled)->progress, 0.0);
    // Across devices a rename is impossible, so a copy is queued. The executor runs nothing until
    // it is drained, which makes the state in between visible.
    EXPECT_EQ(kit.executor.waiting(WorkPriority::userInitiated), 1u);
    // The cancellation comes before the copy has begun. The queued work still has to run, notice
    // it and report back, and that return puts the file back to waiting.
    model->cancelMove(cancelled);
    kit.executor.drain();
    EXPECT_EQ(model->departure(cancelled)->status, Departure::Status::boarding);
    EXPECT_FALSE(model->departure(cancelled)->progress);
    // A cancelled move is the user's own wish, so it gives a notice but leaves no failure on the
    // file.
    EXPECT_FALSE(model->departure(cancelled)->failure);
    ASSERT_TRUE(model->notice());
    EXPECT_TRUE(kit.log.contains("cancel move Cancelled.pdf"));
    EXPECT_TRUE(kit.log.contains("move cancelled Cancelled.pdf"));
    EXPECT_EQ(test::readFile(other / "Cancelled.pdf").size(), big.size());
    EXPECT_EQ(std::distance(fs::directory_iterator(finance), fs::directory_iterator()), 0)
        << "no temporary remains";

    const std::uint64_t copied = arriveThere("Copied.pdf");
    model->move(copied);
    kit.executor.drain();
    EXPECT_EQ(model->departure(copied)->status, Departure::Status::departed);
    EXPECT_FALSE(fs::exists(other / "Copied.pdf"));
    const MoveRecord& record = model->history().back();
    // A copy has a new file number, unlike a rename, so the record must take the number found at
    // the destination.
    EXPECT_EQ(record.fileID, fileNumber(finance + "/Copied.pdf"));
    // The device, too, is that of the destination, not of the drive the file came from.
    EXPECT_NE(record.device, sys::statPath(other.path(), false)->device);
    EXPECT_EQ(AppModelTestAccess::movedByLumaro(*model).count(*record.fileID), 1u)
        << "the new file's echo is ignored too";
    EXPECT_EQ(model->runner().count(), 0u);
}

TEST_F(Road, CopyProgressIsPublishedOncePerWholePercent) {
    const std::uint64_t id = arrive("Big.pdf");
    bool ended = false;
    // Starts a run whose work waits in the executor until the end of the test. Meanwhile the test
    // moves the progress itself, so no real copy is needed.
    model->runner().start(
        MoveRunner::Kind::move, Uuid::random(), id,
        [](Mover::Context) -> MoveOutcome { return MoveError::sourceMissing("/gone"); },
        [&](const MoveRunner::Run&, MoveOutcome) { ended = true; });
    const auto progress = model->runner().shownAs(id)->progress;
    progress->start(1000);
    kit.changes->clear();
    const struct {
        std::int64_t copied;
        // With a total of 1000, 4 and 9 are below one percent and show nothing. At 11 the display
        // becomes 0.011, and 19 is still within the first percent, so it stays. 500 and 1000 bring
        // the second and third publication.
        std::optional<double> shown;
    } steps[] = {{4, std::nullopt}, {9, std::nullopt}, {11, 0.011}, {19, 0.011}, {500, 0.5}, {1000, 1.0}};
    for (const auto& step : steps) {
        progress->setCopied(step.copied);
        // Progress is picked up by a timer, so the clock must advance before a new amount can
        // show.
        kit.time.advance(250ms);
        EXPECT_EQ(model->departure(id)->progress, step.shown) << step.copied;
    }
    EXPECT_EQ(kit.changes->of("departures").size(), 3u);
    // Runs the waiting work, whose error ends the run; without it the completion callback would
    // not be called.
    kit.executor.drain();
    EXPECT_TRUE(ended);
}

TEST_F(Road, QuietArrivalsWhilePausedAndTheIgnoreList) {
    AppModelTestAccess::editState(*model, [&](LumaroState& s) {
        s.settings.pausedUntil = distantFuture;
        s.settings.ignore = {"*.tmp"};
    });
    // The route would move the file by itself, so its staying shows that the pause wins over the
    // mode.
    model->setMode(pdfRoute, RouteMode::automatic);
    const std::uint64_t quiet = arrive("Quiet.pdf");
    EXPECT_EQ(model->departure(quiet)->status, Departure::Status::boarding);
    EXPECT_TRUE(model->tagIDs().empty());
    EXPECT_TRUE(kit.log.contains("paused Quiet.pdf: no tag or automatic move in Downloads"));

    const std::uint64_t ignored = arrive("x.tmp");
    EXPECT_FALSE(model->departure(ignored));
    EXPECT_TRUE(kit.log.contains("ignore x.tmp: matches “*.tmp” in the ignore list"));
    // An ignored file gets no departure but is noted as known by its number.
    EXPECT_EQ(AppModelTestAccess::known(*model).count(ignored), 1u);
}

TEST(TargetLabels, NameWhereARouteSendsFiles) {
    test::ModelKit kit;
    AppModel& model = kit.build(test::ModelOptions().noStore());
    // Labels leave out the home folder, so targets are built under it and expected without it.
    const std::string home = kit.home.path();
    const struct {
        Target target;
        std::string label;
        // A sequence gate joins prefix, N+1 and suffix and then trims the ends: “ Lesson ” and “ ”
        // give “Lesson N+1”. The longer label shows plain N, trims nothing and adds the subfolder,
        // which the gate omits.
        std::string gate;
    } cases[] = {
        {Target::folder(home + "/Documents/Finance"), "Documents › Finance", "Finance"},
        {Target::monthly(home + "/Pictures/Screenshots"), "Pictures › Screenshots › Month", "Screenshots"},
        {Target::sequence({home + "/Work", "Week ", "", std::nullopt}), "Work › Week N", "Week N+1"},
        {Target::sequence({home + "/Work", " Lesson ", " ", "Notes/Raw"}), "Work ›  Lesson N  › Notes › Raw",
         "Lesson N+1"},
        // Spaces and tabs are trimmed, line breaks and other white space are not.
        {Target::sequence({home + "/Work", "\tPart ", "\t", std::nullopt}), "Work › \tPart N\t", "Part N+1"},
        {Target::sequence({home + "/Work", "\nPart ", "\n", std::nullopt}), "Work › \nPart N\n",
         "\nPart N+1\n"},
        {Target::sequence({home + "/Work", "\u00a0Vol ", "", std::nullopt}), "Work › \u00a0Vol N",
         "\u00a0Vol N+1"},
        {Target::trash(), "Trash", "Trash"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(model.targetLabel(c.target), c.label);
        EXPECT_EQ(AppModel::gateLabel(c.target), c.gate);
    }
}

} // namespace
} // namespace lumaro
