/*
 * Hands batches of file events to a model and checks what comes of them: a file settles, arrives
 * on the board, is followed under a new name, leaves, or teaches a route. The files are real,
 * while timers run when a test advances the kit's clock and scans when it drains the executor. The
 * usual order is therefore to change the disk, hand over the event, then advance the time.
 * WatchEvents calls the model directly, Replay puts a Watcher on a fake event service in between,
 * and the last test runs a Watcher on the system's own events.
 */
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Watching/Watcher.h"
#include "LumaroUI/Model/AppModel.h"
#include "Platform/System/EventService.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/Sys.h"
#include "Support/FakeEventService.h"
#include "Support/Inbox.h"
#include "Support/ModelKit/ModelKit.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

namespace lumaro {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::AppModelTestAccess;
using Flag = sys::EventStream::Flag;

// The file must exist, as the result is used unchecked. The id belongs to the file and not to its
// name: it survives a rename, and after a rename over another file the same path gives a different
// id.
std::uint64_t idOf(const std::string& path) {
    return sys::statPath(path, false)->fileID;
}

// This helper and the next three set one flag each. An event with nothing but a path, as the tests
// use for removals, leaves it to the model to look at the disk.
FileEvent created(std::string path) {
    return {.path = std::move(path), .created = true};
}
FileEvent renamed(std::string path) {
    return {.path = std::move(path), .renamed = true};
}
FileEvent written(std::string path) {
    return {.path = std::move(path), .written = true};
}
FileEvent closed(std::string path) {
    return {.path = std::move(path), .closed = true};
}

// A welcomed model watching the home's Downloads and Desktop.
struct WatchEvents : ::testing::Test {
    // Declared first because the two members below are initialised from it.
    test::ModelKit kit;
    AppModel& model = kit.build(test::ModelOptions().alreadyWelcomed());
    std::string downloads = kit.home / "Downloads";

    // Waits out three readings 900 ms apart, after which a steady file has arrived. The id is read
    // at the end, so this suits files that stay where they landed, not ones that an automatic
    // route takes away.
    std::uint64_t arrived(const std::string& relative) {
        const std::string path = test::land(kit.home, relative);
        model.handle({created(path)});
        kit.time.advance(2700ms);
        return idOf(path);
    }
    [[nodiscard]] bool settling(const std::string& path) const {
        return AppModelTestAccess::settler(model).files().contains(path);
    }
};

TEST_F(WatchEvents, ACreatedFileArrivesAfterThreeSteadyReadingsAndAGrowingOneKeepsSettling) {
    kit.effects.frontApp = "Browser";
    const std::string path = test::land(kit.home, "Downloads/report.pdf");
    // The same event twice in one batch must still lead to one arrival and one tag.
    model.handle({created(path), created(path)});
    // Two of the three readings are done at 1800 ms; the third falls at 2700 ms.
    kit.time.advance(1800ms);
    EXPECT_FALSE(model.departure(idOf(path)));
    kit.time.advance(900ms);
    ASSERT_TRUE(model.departure(idOf(path)));
    EXPECT_EQ(model.tagIDs(), std::vector<std::uint64_t>{idOf(path)});

    const std::string growing = test::land(kit.home, "Downloads/movie.mkv");
    model.handle({created(growing)});
    // Six readings are twice what a steady file needs, but each finds a new size and starts the
    // count again.
    for (int i = 0; i < 6; ++i) {
        std::ofstream(growing, std::ios::app) << "more";
        kit.time.advance(900ms);
    }
    EXPECT_TRUE(settling(growing));
    EXPECT_FALSE(model.departure(idOf(growing)));
}

TEST_F(WatchEvents, EventsThatNeverSettleAFile) {
    fs::create_directories(kit.home / "Downloads/sub");
    const std::string ownMove = test::land(kit.home, "Downloads/ours.pdf");
    // This entry is all that sets the file apart from an ordinary download: the model must not
    // take its own recent move for an arrival.
    AppModelTestAccess::movedByLumaro(model)[idOf(ownMove)] = kit.time.now();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {test::land(kit.home, "Downloads/big.iso.crdownload"), "an unfinished download"},
        {test::land(kit.home, "Downloads/.hidden"), "a hidden file"},
        {test::land(kit.home, "Downloads/sub/inner.pdf"), "a file in a sub-folder"},
        {test::land(kit.home, "Documents/elsewhere.pdf"), "a file outside the watched folders"},
        {ownMove, "a file Lumaro moved a moment ago"},
        {downloads + "/missing.pdf", "a path that is gone"},
    };
    for (const auto& [path, what] : cases) {
        // A file is taken up while the event is handled, so settling() can be asked at once,
        // without advancing the time.
        model.handle({created(path)});
        EXPECT_FALSE(settling(path)) << what;
    }
}

TEST_F(WatchEvents, ARenamedDownloadIsFollowedAndAFileGoneLeavesTheBoard) {
    // The name ends in .pdf, so despite the middle part it isn't taken for an unfinished download
    // and arrives normally.
    const std::uint64_t id = arrived("Downloads/draft.crdownload.pdf");
    const std::string before = downloads + "/draft.crdownload.pdf";
    const std::string after = downloads + "/draft.pdf";
    fs::rename(before, after);
    // The old name is gone from the disk and the new one has the same file id. That id ties the
    // two together: the departure stays and just its path changes.
    model.handle({renamed(before), renamed(after)});
    ASSERT_TRUE(model.departure(id));
    EXPECT_EQ(model.departure(id)->facts.path, after);
    EXPECT_EQ(model.tagIDs(), std::vector<std::uint64_t>{id});
    EXPECT_FALSE(settling(after)) << "a known file is not new";

    fs::remove(after);
    // No flag says that the file was removed. The model has to find out from the disk that nothing
    // is left at this path.
    model.handle({FileEvent{.path = after}});
    EXPECT_FALSE(model.departure(id));
    EXPECT_TRUE(model.tagIDs().empty());
}

TEST_F(WatchEvents, AnEmptyNameReservedForADownloadWaitsUntilTheDownloadIsRenamedOverItOrGone) {
    // As browsers do it: the name taken by an empty file, the download written beside it under an
    // unfinished name, renamed over the empty file at the end.
    const struct {
        std::string name;
        std::string partial;
        bool finished; // else cancelled: the unfinished download is removed
    } cases[] = {
        {"report.pdf", "report.pdf.part", true},
        {"invoice.pdf", "invoice.ZT5KR1EL.pdf.part", true},
        {"slides.odp", "Q0w9E8r7.odp.part", true},
        {"movie.mkv", "movie.k3J9x0Pq.mkv.part", false},
    };
    for (const auto& c : cases) {
        const std::string reserved = test::land(kit.home, "Downloads/" + c.name, "");
        const std::string part = test::land(kit.home, "Downloads/" + c.partial, "%PDF-1.4");
        model.handle({created(reserved), created(part)});
        // 130 readings take 117 s. A file that a writer holds open arrives at the 120th, after 108
        // s, so an empty name treated in that way would be on the board by now.
        for (int i = 0; i < 130; ++i)
            kit.time.advance(900ms); // longer than a file that never settles is waited for
        EXPECT_FALSE(model.departure(idOf(reserved))) << c.partial << ": the empty file is not the download";

        if (c.finished) {
            // The rename replaces the empty file, so from here on idOf(reserved) gives the id of
            // the downloaded file and no longer the one checked above.
            fs::rename(part, reserved);
            model.handle({renamed(part), renamed(reserved)});
        } else {
            // With the unfinished file gone nothing claims the name any more, and the empty file
            // settles like any other.
            fs::remove(part);
            model.handle({FileEvent{.path = part}});
        }
        kit.time.advance(2700ms);
        const Departure* waiting = model.departure(idOf(reserved));
        ASSERT_TRUE(waiting) << c.partial;
        // The contents "%PDF-1.4" are 8 bytes long. A cancelled download leaves the empty file,
        // with size 0.
        EXPECT_EQ(waiting->facts.size, c.finished ? 8 : 0) << c.partial;
    }
    EXPECT_EQ(model.departures().size(), 4u) << "one arrival each";
    EXPECT_EQ(model.tagIDs().size(), 4u);

    // An empty file with nothing being downloaded beside it is a file like any other.
    const std::string empty = test::land(kit.home, "Downloads/empty.txt", "");
    // This unfinished download belongs to other.txt. Lying in the same folder doesn't make it
    // reserve empty.txt.
    test::land(kit.home, "Downloads/other.ZT5KR1EL.txt.part", "x");
    model.handle({created(empty)});
    kit.time.advance(2700ms);
    EXPECT_TRUE(model.departure(idOf(empty)));
}

TEST_F(WatchEvents, AFileAWriterHoldsOpenKeepsSettlingUntilTheWriterClosesIt) {
    // As a download tool writes it: the final name from the first byte, a stall, then the rest.
    const std::string path = test::land(kit.home, "Downloads/image.iso", "first half");
    // A written event with no closed event after it tells the model that a writer still has the
    // file open.
    model.handle({created(path), written(path)});
    // Ten seconds hold eleven readings, all of the same size. Three would do if the writer weren't
    // holding the file.
    kit.time.advance(10s);
    EXPECT_FALSE(model.departure(idOf(path))) << "a stalled download was offered half-written";
    EXPECT_TRUE(settling(path));
    std::ofstream(path, std::ios::app) << ", second half";
    // The stream above has already closed the file, but the model goes by the events: it lets the
    // file settle once closed arrives, here in a batch of its own.
    model.handle({written(path)});
    model.handle({closed(path)});
    kit.time.advance(2700ms);
    ASSERT_TRUE(model.departure(idOf(path)));
    // "first half" has 10 bytes and ", second half" has 13, so the whole file was read, not the
    // stalled part.
    EXPECT_EQ(model.departure(idOf(path))->facts.size, 23);

    // Written and closed within one batch: nothing holds it any more.
    const std::string copied = test::land(kit.home, "Downloads/copied.iso");
    // The order counts: the last event for the file is closed, so no writer is left when the batch
    // ends.
    model.handle({created(copied), written(copied), closed(copied), written(copied), closed(copied)});
    kit.time.advance(2700ms);
    EXPECT_TRUE(model.departure(idOf(copied)));

    // A writer that never lets go: the file arrives after the last reading, unsettled, so even an
    // automatic route leaves it waiting.
    AppModelTestAccess::editState(model, [&](LumaroState& s) {
        Route route = test::extRoute("log", kit.home / "Documents");
        route.mode = RouteMode::automatic;
        s.routes.insert(s.routes.begin(), route);
    });
    // The counterpart to server.log below. It has the same route and is closed, so it gets moved;
    // that server.log stays must then come from its being unsettled.
    const std::string done = test::land(kit.home, "Downloads/done.log");
    model.handle({created(done), written(done), closed(done)});
    kit.time.advance(2700ms);
    EXPECT_FALSE(fs::exists(done)) << "a whole file goes on its automatic route";
    const std::string held = test::land(kit.home, "Downloads/server.log");
    model.handle({created(held), written(held)});
    // 119 readings end at 107.1 s with the file still held back. The 120th, at 108 s, is the last,
    // and it arrives then.
    for (int i = 0; i < 119; ++i)
        kit.time.advance(900ms);
    EXPECT_FALSE(model.departure(idOf(held)));
    kit.time.advance(900ms);
    ASSERT_TRUE(model.departure(idOf(held)));
    EXPECT_EQ(model.departure(idOf(held))->status, Departure::Status::boarding);
    EXPECT_TRUE(fs::exists(held));
}

TEST_F(WatchEvents, AWaitingFileMovedByHandTeachesARouteAndShowsTheBanner) {
    const std::uint64_t id = arrived("Downloads/invoice.pdf");
    ASSERT_TRUE(model.departure(id));
    const std::size_t routes = model.routes().size();
    const std::string moved = kit.home / "Documents/invoice.pdf";
    fs::rename(downloads + "/invoice.pdf", moved);
    // One batch holds both names, the place the file left and the place it turned up. The shared
    // file id shows a move by hand rather than a deletion.
    model.handle({renamed(downloads + "/invoice.pdf"), renamed(moved)});

    EXPECT_FALSE(model.departure(id));
    EXPECT_TRUE(model.tagIDs().empty());
    EXPECT_FALSE(AppModelTestAccess::known(model).contains(id));
    EXPECT_EQ(model.routes().size(), routes) << "learned a moment later, with whatever moved along with it";
    // Learning waits for a second, so that files moved along with this one can be judged together
    // with it.
    kit.time.advance(1s);
    EXPECT_EQ(model.routes().size(), routes + 1);
    ASSERT_TRUE(model.notice());
    EXPECT_TRUE(model.notice()->starts_with("Learned · ")) << *model.notice();
    EXPECT_TRUE(model.learned());
    // The log names the folder by its canonical path, so the expected text is built from that.
    EXPECT_TRUE(kit.log.contains("learn invoice.pdf → " + fs::canonical(kit.home / "Documents").string() +
                                 ": created ("));
}

// A clean-up is not a routing decision: many files of several kinds moved by hand into one folder at
// once correct no route and create none.
TEST_F(WatchEvents, AManualCleanUpOfManyFilesOfSeveralKindsTeachesNothing) {
    const std::string manuals = kit.home / "Documents/Manuals";
    const std::string stash = kit.home / "Documents/Stash";
    fs::create_directories(manuals);
    fs::create_directories(stash);
    // A well-used automatic route to another folder gives the moves into Stash something to
    // correct, not just something to create.
    Route pdf = test::extRoute("pdf", fs::canonical(manuals));
    pdf.mode = RouteMode::automatic;
    pdf.uses = 13;
    AppModelTestAccess::editState(model, [&](LumaroState& s) { s.routes.insert(s.routes.begin(), pdf); });
    const std::vector<Route> before = model.routes();
    // Without the pause the automatic route would file the pdfs as soon as they settled, and none
    // would be left to move by hand.
    model.pauseUntilResumed(); // the files wait on the board, where a person would tidy them away
    const std::vector<std::string> mixed{"a.pdf", "b.zip", "c.jpg", "d.mp3", "e.pdf", "f.zip"};
    const std::vector<std::string> pdfs{"a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf", "f.pdf"};

    // Each later case changes one thing about the first: five files instead of six, one kind
    // instead of several, or a pause in the middle. Any one of these is enough for the moves to
    // teach something again.
    const struct {
        const char* name;
        std::vector<std::string> files;
        Duration pause; // between the first three moves and the rest
        bool learns;
    } cases[] = {
        {"six files of several kinds at once", mixed, Duration::zero(), false},
        {"five files of several kinds", {mixed.begin(), mixed.end() - 1}, Duration::zero(), true},
        {"six files of one kind", pdfs, Duration::zero(), true},
        {"six files of several kinds, three and three over a second and a half", mixed, 1500ms, true},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A round that learns changes the routes, so each one starts from the same list.
        AppModelTestAccess::editState(model, [&](LumaroState& s) { s.routes = before; });
        std::vector<std::string> landed;
        std::vector<FileEvent> arrivals;
        for (const std::string& name : c.files) {
            // The round number goes in front, as in 0a.pdf and 1a.pdf, so that a move into Stash
            // never replaces a file from an earlier round.
            landed.push_back(test::land(kit.home, "Downloads/" + std::to_string(round) + name));
            arrivals.push_back(created(landed.back()));
        }
        ++round;
        model.handle(arrivals);
        kit.time.advance(10s);
        ASSERT_EQ(model.departures().size(), c.files.size());

        // Moves the files from index from up to, but not including, to, and reports them in a
        // single batch with the old and the new name of each.
        const auto moveSome = [&](std::size_t from, std::size_t to) {
            std::vector<FileEvent> events;
            for (std::size_t i = from; i < to; ++i) {
                const std::string moved = stash + "/" + Paths::lastComponent(landed[i]);
                fs::rename(landed[i], moved);
                events.push_back(renamed(landed[i]));
                events.push_back(renamed(moved));
            }
            model.handle(events);
        };
        moveSome(0, 3);
        // A pause of 1500 ms outlasts the second that learning waits, so the first three files are
        // judged by themselves and the other three after them; neither group reaches six. With no
        // pause the six count as one move.
        kit.time.advance(c.pause);
        moveSome(3, landed.size());
        kit.time.advance(Duration::zero()); // the events a busy turn left to the next
        EXPECT_TRUE(model.departures().empty()) << "the files left the board at once";
        kit.time.advance(1s);

        if (c.learns) {
            // Whether a route was added or an existing one corrected depends on the case, so any
            // difference will do.
            EXPECT_NE(model.routes(), before);
            EXPECT_TRUE(model.notice() && model.notice()->starts_with("Learned · "));
        } else {
            EXPECT_EQ(model.routes(), before);
            EXPECT_EQ(model.notice(), "Nothing learned from 6 files moved together into Stash");
            EXPECT_TRUE(kit.log.contains("learn nothing from 6 files moved together into " +
                                         fs::canonical(stash).string()));
        }
    }
}

TEST_F(WatchEvents, ARescanRequestSettlesWhatIsNewOnceAndWaitsForTheWelcome) {
    const std::string path = test::land(kit.home, "Desktop/photo.jpg");
    // No event names photo.jpg. The model has to find it by looking through its watched folders.
    const FileEvent rescan{.path = "/", .rescan = true};
    AppModelTestAccess::editState(model, [](LumaroState& s) { s.welcomed = false; });
    // Before the welcome a rescan must not take up any file.
    model.handle({rescan});
    EXPECT_FALSE(settling(path));
    AppModelTestAccess::editState(model, [](LumaroState& s) { s.welcomed = true; });
    // Two requests in one batch must do no more than one would.
    model.handle({rescan, rescan});
    EXPECT_TRUE(settling(path));
}

TEST_F(WatchEvents, ALargeBatchIsWorkedThroughOverSeveralTurnsInOrder) {
    std::vector<FileEvent> batch;
    for (int i = 0; i < 1000; ++i)
        batch.push_back(created(test::land(kit.home, "Downloads/f" + std::to_string(i) + ".txt")));
    const std::string later = test::land(kit.home, "Desktop/later.txt");
    model.handle(batch);
    model.handle({created(later)});
    // Read before any time passes, so this counts what handle() got through in its own turn.
    const std::size_t firstTurn = AppModelTestAccess::settler(model).files().size();
    EXPECT_GT(firstTurn, 0u);
    EXPECT_LT(firstTurn, 1000u);
    EXPECT_FALSE(settling(later)) << "a later batch waits for the earlier one";
    // One millisecond is enough for the turns left over, since they wait for no delay. It is far
    // less than a reading takes, so no file has left the settler yet: 1000 from the batch and 1
    // from the Desktop.
    kit.time.advance(1ms);
    EXPECT_EQ(AppModelTestAccess::settler(model).files().size(), 1001u);
}

// ---- Catch-up

Date realNowAfterATick() {
    // File dates come from the system's clock and may lag it by a tick. The waits on both sides
    // make files created before the call clearly older than the result, and files created after it
    // clearly newer.
    std::this_thread::sleep_for(20ms);
    const Date at = now();
    std::this_thread::sleep_for(20ms);
    return at;
}

TEST_F(WatchEvents, CatchUpByDateSettlesOnlyFilesAddedSinceAndNeverAHeldOne) {
    const std::string old = test::land(kit.home, "Downloads/old.pdf");
    const Date since = realNowAfterATick();
    const std::string added = test::land(kit.home, "Downloads/new.pdf");
    const std::string held = test::land(kit.home, "Desktop/held.pdf");
    // Held files are remembered by id. This one was added after the date as well, so nothing but
    // the entry keeps it from settling.
    AppModelTestAccess::editState(model, [&](LumaroState& s) { s.held.insert(idOf(held)); });

    // No folders are given whose events would be replayed, so the scan has nothing to wait for and
    // runs when the executor is drained.
    model.baseline(CatchUp(since, {}));
    kit.executor.drain();
    EXPECT_TRUE(settling(added));
    EXPECT_FALSE(settling(old));
    EXPECT_FALSE(settling(held));
    const auto& known = AppModelTestAccess::known(model);
    EXPECT_TRUE(known.contains(idOf(old)));
    EXPECT_TRUE(known.contains(idOf(held)));
    EXPECT_FALSE(AppModelTestAccess::catchUp(model));
    // Two files are newer than the date, but the held one isn't counted.
    EXPECT_TRUE(kit.log.contains(", 1 added by date while Lumaro wasn't running"));
    kit.time.advance(2700ms);
    ASSERT_TRUE(model.departure(idOf(added)));
    EXPECT_FALSE(model.departure(idOf(held)));
}

TEST_F(WatchEvents, APlainScanFinishingFirstStillCatchesUpByDate) {
    const Date since = realNowAfterATick();
    const std::string added = test::land(kit.home, "Downloads/new.pdf");
    // The plain scan is queued first and finds new.pdf on the disk. It must not register the file
    // as known, or the catch-up behind it would pass over it.
    model.baseline(std::nullopt);
    model.baseline(CatchUp(since, {}));
    kit.executor.drain();
    EXPECT_TRUE(settling(added));
}

// Whether its event reaches the model before the scan ends or only after it (the watcher's thread or
// the main one behind on a busy machine), a download landing once watching began is not taken for a
// file that was already there.
TEST_F(WatchEvents, ADownloadLandingDuringAPlainBaselineStillGetsItsTag) {
    // This only queues the scan, which runs at drain(). Both files below land in between, so the
    // scan finds them on the disk.
    model.baseline(std::nullopt);
    std::this_thread::sleep_for(20ms); // file dates are the system's, stamped a tick late
    const std::string heard = test::land(kit.home, "Downloads/landing.zip");
    const std::string behind = test::land(kit.home, "Downloads/behind.zip");
    model.handle({created(heard)});
    kit.executor.drain();
    // The scan has already seen this file. Had it registered it as known, the event would now
    // bring neither an arrival nor a tag.
    model.handle({created(behind)});
    kit.time.advance(2700ms);
    ASSERT_TRUE(model.departure(idOf(heard)));
    ASSERT_TRUE(model.departure(idOf(behind)));
    EXPECT_THAT(model.tagIDs(), ::testing::UnorderedElementsAre(idOf(heard), idOf(behind)));
    EXPECT_TRUE(kit.log.contains("baseline: 1 files already here")) << "the one settling";
}

TEST_F(WatchEvents, ANameHeldForAPausedDownloadLeavesTheResumePointAloneAndWaitsAgainAfterARestart) {
    const std::string reserved = test::land(kit.home, "Downloads/film.mkv", "");
    const std::string part = test::land(kit.home, "Downloads/film.ZT5KR1EL.mkv.part", "half");
    model.handle({created(reserved), created(part)});
    std::this_thread::sleep_for(20ms); // file dates are the system's: the next file comes later
    const std::uint64_t later = arrived("Downloads/later.pdf");
    kit.time.advance(1h); // the download is paused
    // Stands in for the watcher, which isn't running here, and offers the present moment as the
    // point to resume from.
    model.hooks().resumePoint = [&] { return WatchResume{7, {}, kit.time.now()}; };
    model.save();
    model.flush();
    ASSERT_TRUE(model.state().resume);
    // The name has been waiting for an hour. A resume point held back to its arrival would lie
    // about 3600 s in the past, so a margin of two seconds tells the two apart.
    EXPECT_GE(model.state().resume->at, kit.time.now() - 2s) << "held back by the waiting name";

    // The next start catches up from there: nothing that waited all along is announced again, and
    // the held name waits as before, until its download is gone.
    const LumaroState saved = model.state();
    // A second model on the same home, built from the saved state, plays the part of the restarted
    // program.
    AppModel& again = kit.build(test::ModelOptions().given(saved));
    again.baseline(CatchUp(saved.resume->at, {}));
    kit.executor.drain();
    EXPECT_FALSE(AppModelTestAccess::settler(again).files().contains(downloads + "/later.pdf"));
    // Known and not settling: the file arrived before the restart and isn't announced a second
    // time.
    EXPECT_TRUE(AppModelTestAccess::known(again).contains(later));
    EXPECT_TRUE(AppModelTestAccess::settler(again).files().contains(reserved));
    // Again 117 s, past the 108 s after which a file held by a writer would arrive.
    for (int i = 0; i < 130; ++i)
        kit.time.advance(900ms);
    EXPECT_TRUE(again.departures().empty());

    fs::remove(part);
    // The event names the unfinished file, not the reserved one. It is enough for film.mkv to
    // settle, and that gives the single tag.
    again.handle({FileEvent{.path = part}});
    kit.time.advance(2700ms);
    ASSERT_TRUE(again.departure(idOf(reserved)));
    EXPECT_EQ(again.tagIDs(), std::vector<std::uint64_t>{idOf(reserved)});
}

// The replay path, through a stream that keeps a history, as the watcher delivers it.
struct Replay : WatchEvents {
    // The order of these members matters, as they are destroyed from the last to the first: the
    // watcher goes while the inbox it pushes to and the service it listens to still exist.
    test::FakeEventService service;
    sys::ScopedEventService installed{service};
    test::Inbox<std::vector<FileEvent>> inbox;
    std::unique_ptr<Watcher> watcher;
    // The number of batches already given to the model, so that no batch is handed over twice.
    std::size_t handed = 0;

    // Replays events that follow the id since. A failed assertion in here ends this helper but not
    // the test that called it.
    void startWatcher(std::uint64_t since) {
        watcher = std::make_unique<Watcher>(Watcher::roots(kit.home.path(), model.settings().watched),
                                            std::vector<std::string>{}, nullptr, since,
                                            [this](std::vector<FileEvent> batch) { inbox.push(batch); });
        // start() returns something when it fails, so an empty result means that the watcher runs.
        ASSERT_FALSE(watcher->start());
    }
    // Hands the events to the stream and waits until the watcher has passed on the last of them: it may
    // split them over several batches, and a check made after only the first would race the rest.
    void deliver(std::vector<sys::EventStream::Event> events) {
        // Needs at least one event. The last one is copied because the list is moved away on the
        // next line.
        const sys::EventStream::Event last = events.back();
        service.deliver(std::move(events));
        // The event comes out of the watcher in another form: the end of the history and dropped
        // events become flags of their own, and just the remaining kinds are recognised by their
        // path.
        const auto isLast = [&](const FileEvent& event) {
            if (last.flags & Flag::historyDone) return event.historyDone;
            if (last.flags & Flag::userDropped) return event.rescan;
            return event.path == last.path;
        };
        ASSERT_TRUE(inbox.waitFor([&](const auto& all) {
            // Starts after the batches already handed over, so that an equal event from an earlier
            // delivery doesn't end the wait too soon.
            for (std::size_t i = handed; i < all.size(); ++i)
                if (std::ranges::any_of(all[i], isLast)) return true;
            return false;
        }));
        // The inbox collects what the watcher passes on, and the model gets it here, on the test's
        // own thread.
        const auto all = inbox.items();
        for (; handed < all.size(); ++handed)
            model.handle(all[handed]);
    }
    // The stream names files by canonical paths, which may differ from the home's own spelling.
    [[nodiscard]] std::string canonicalDownloads() const { return fs::canonical(downloads).string(); }
};

TEST_F(Replay, AReplayedCreationSettlesAsMissedAndTheScanWaitsForTheEndOfTheReplay) {
    const std::string old = test::land(kit.home, "Downloads/old.pdf");
    const Date since = realNowAfterATick();
    const std::string path = test::land(kit.home, "Downloads/missed.pdf");
    // Naming Downloads makes the catch-up wait for its events to be replayed before it falls back
    // on dates.
    model.baseline(CatchUp(since, {downloads}));
    startWatcher(500);
    kit.executor.drain();
    EXPECT_FALSE(AppModelTestAccess::known(model).contains(idOf(old))) << "the scan waits for the replay";

    const auto flags = Flag::itemCreated | Flag::itemIsFile;
    // Both files are reported as created, with ids that follow the 500 the watcher started from.
    // What tells them apart is the date: old.pdf was there before the resume point.
    deliver({{canonicalDownloads() + "/old.pdf", flags, 501},
             {canonicalDownloads() + "/missed.pdf", flags, 502}});
    EXPECT_TRUE(settling(path));
    EXPECT_FALSE(settling(old)) << "added before the resume point";
    // The end of the history carries no path. It lets the waiting scan take effect, and old.pdf
    // becomes known.
    deliver({{"", Flag::historyDone, 503}});
    EXPECT_FALSE(AppModelTestAccess::replaying(model));
    EXPECT_TRUE(AppModelTestAccess::known(model).contains(idOf(old)));
    EXPECT_FALSE(AppModelTestAccess::known(model).contains(idOf(path))) << "its settling delivers it";
    kit.time.advance(2700ms);
    EXPECT_TRUE(model.departure(idOf(path)));
}

TEST_F(Replay, ALostReplayFallsBackToTheDateCatchUp) {
    const Date since = realNowAfterATick();
    const std::string path = test::land(kit.home, "Downloads/missed.pdf");
    // A newer catch-up replaces the first: the first one's time-out must not end it early.
    model.baseline(CatchUp(since, {downloads}));
    // The catch-ups begin at 0 s and 30 s, and each may wait 60 s. At 61 s the first time-out has
    // passed while the second catch-up is 31 s old and still waits; at 90 s it gives up as well.
    kit.time.advance(30s);
    model.baseline(CatchUp(since, {downloads}));
    // The stream stays silent from here on, so the time-out is the one thing that can end the
    // replay.
    startWatcher(500);
    kit.executor.drain();
    kit.time.advance(31s);
    EXPECT_TRUE(AppModelTestAccess::replaying(model));
    EXPECT_FALSE(settling(path));
    kit.time.advance(29s);
    EXPECT_FALSE(AppModelTestAccess::replaying(model));
    EXPECT_TRUE(kit.log.contains("catch-up: event replay timed out, using dates instead"));
    EXPECT_TRUE(settling(path)) << "caught up by the date it was added";
}

TEST_F(Replay, DroppedEventsDuringAReplayGiveItUpInsteadOfRescanning) {
    const Date since = realNowAfterATick();
    const std::string path = test::land(kit.home, "Desktop/missed.pdf");
    model.baseline(CatchUp(since, {downloads}));
    startWatcher(500);
    // The dropped events are reported for Downloads but the missed file lies on the Desktop. Going
    // by dates covers the other watched folders too.
    deliver({{canonicalDownloads(), Flag::userDropped | Flag::mustScanSubDirs, 501}});
    EXPECT_FALSE(AppModelTestAccess::replaying(model));
    EXPECT_TRUE(kit.log.contains("catch-up: event replay dropped events, using dates instead"));
    kit.executor.drain();
    EXPECT_TRUE(settling(path));
}

// ---- Folder access

TEST_F(WatchEvents, UnreadableFoldersAreListedReadAndRecoveredFrom) {
    const std::string desktop = kit.home / "Desktop";
    struct Case {
        int error;
        std::vector<std::string> refused;
        std::vector<std::string> inaccessible;
        std::size_t baselines; // fewer unreadable folders than before start one
    };
    // A watched folder that doesn't exist isn't inaccessible, so it never appears in the expected
    // lists below.
    const std::string nowhere = kit.home / "Nowhere";
    AppModelTestAccess::editState(model, [&](LumaroState& s) { s.settings.watched.push_back(nowhere); });
    // The order of the cases matters, since each is compared with the one before. The number of
    // unreadable folders goes 1, 2, 1, 0, so the last two start a baseline. ENOENT means missing
    // rather than refused, which is why it lists nothing.
    const std::vector<Case> cases = {
        {EACCES, {desktop}, {desktop}, 0},
        {EPERM, {downloads, desktop}, {downloads, desktop}, 0},
        {EACCES, {downloads}, {downloads}, 1},
        {ENOENT, {downloads}, {}, 1},
    };
    for (const Case& c : cases) {
        sys::ScopedCalls calls;
        const auto refused = [&](const char* path) {
            return std::ranges::find(c.refused, std::string(path)) != c.refused.end();
        };
        // The former function is kept to serve the other paths. Calling calls->open from inside
        // its own replacement would never end.
        auto open = calls->open;
        calls->open = [=](const char* path, int flags, mode_t mode) {
            if (refused(path)) {
                errno = c.error;
                return -1;
            }
            return open(path, flags, mode);
        };
        // Listing fails in the same way as opening, so the check and the scan meet the same
        // refusal whichever of the two they use.
        auto list = calls->listDirectory;
        calls->listDirectory = [=](const char* path) -> std::optional<std::vector<std::string>> {
            if (refused(path)) {
                errno = c.error;
                return std::nullopt;
            }
            return list(path);
        };
        model.checkAccess();
        EXPECT_EQ(model.inaccessible(), c.inaccessible) << c.error;
        // Counted before the drain, which runs the waiting scans and empties the queue.
        EXPECT_EQ(kit.executor.waiting(WorkPriority::utility), c.baselines) << c.error;
        kit.executor.drain();
        EXPECT_EQ(model.inaccessible(), c.inaccessible) << "the scan agrees, " << c.error;
    }

    // Readable again: a plain baseline registers what the folder holds as known, not as new.
    sys::ScopedCalls calls;
    auto open = calls->open;
    calls->open = [=](const char* path, int flags, mode_t mode) {
        if (std::string(path) == desktop) {
            errno = EACCES;
            return -1;
        }
        return open(path, flags, mode);
    };
    model.checkAccess();
    ASSERT_EQ(model.inaccessible(), std::vector<std::string>{desktop});
    kit.executor.drain();
    model.openPrivacySettings();
    EXPECT_EQ(kit.effects.calls.back(), "open " + kit.home.path());

    // The file lands while the folder is unreadable and no event tells of it, so just the baseline
    // can find it.
    const std::string there = test::land(kit.home, "Desktop/there.pdf");
    // Putting the former function back makes the Desktop readable. The count falls from 1 to 0,
    // and that starts the baseline.
    calls->open = open;
    model.checkAccess();
    EXPECT_TRUE(model.inaccessible().empty());
    EXPECT_EQ(kit.executor.waiting(WorkPriority::utility), 1u) << "fewer unreadable folders start a baseline";
    kit.executor.drain();
    EXPECT_TRUE(AppModelTestAccess::known(model).contains(idOf(there)));
    EXPECT_FALSE(settling(there));
}

// ---- The real watcher

TEST_F(WatchEvents, TheRealWatcherBringsANewDownloadAndAMoveByHand) {
    // Declared before the watcher so that it outlives it: the callback pushes into it for as long
    // as the watcher runs.
    test::Inbox<std::vector<FileEvent>> inbox;
    Watcher watcher(Watcher::roots(kit.home.path(), model.settings().watched), {}, nullptr, std::nullopt,
                    [&](std::vector<FileEvent> batch) { inbox.push(std::move(batch)); });
    ASSERT_FALSE(watcher.start());
    std::size_t handed = 0;
    // Waits until a batch names the path, then gives the model what has come in since the last
    // call. It searches from the first batch on, so a path can be waited for just once.
    const auto handUntil = [&](const std::string& path) {
        const auto seen = [&](const std::vector<std::vector<FileEvent>>& all) {
            for (const auto& batch : all)
                for (const FileEvent& e : batch)
                    if (e.path == path) return true;
            return false;
        };
        // The result is kept for the end, so the batches that did come are handed over even when
        // the wait fails.
        const bool ok = inbox.waitFor(seen);
        const auto all = inbox.items();
        for (; handed < all.size(); ++handed)
            model.handle(all[handed]);
        return ok;
    };
    const std::string canonicalHome = fs::canonical(kit.home.path()).string();
    // The crawl that watches the rest of the home runs after the watched folders get theirs.
    std::this_thread::sleep_for(300ms);

    test::land(kit.home, "Downloads/statement.pdf");
    ASSERT_TRUE(handUntil(canonicalHome + "/Downloads/statement.pdf"));
    // The events came in real time, but settling still runs on the virtual clock.
    kit.time.advance(2700ms);
    const std::uint64_t id = idOf(kit.home / "Downloads/statement.pdf");
    ASSERT_TRUE(model.departure(id));

    const std::size_t routes = model.routes().size();
    // Documents isn't a folder where files arrive. The move is noticed there through the watch on
    // the rest of the home, which is why the crawl had to finish first.
    fs::rename(kit.home / "Downloads/statement.pdf", kit.home / "Documents/statement.pdf");
    ASSERT_TRUE(handUntil(canonicalHome + "/Documents/statement.pdf"));
    EXPECT_FALSE(model.departure(id));
    kit.time.advance(1s);
    EXPECT_EQ(model.routes().size(), routes + 1);
    EXPECT_TRUE(model.learned());
}

} // namespace
} // namespace lumaro
