/*
 * Covers how the model writes its state to disk: which watch position is saved, what the user is
 * told when writing fails, and that finishing the welcome is saved. The tests drive a model built
 * by the kit, with a clock they move by hand, and set the model's hooks themselves. A save is
 * followed by flush() before the state file is read back, so what is compared is what really
 * reached the disk.
 */
#include "LumaroUI/Model/AppModel.h"
#include "Platform/System/Sys.h"
#include "Support/ModelKit/ModelKit.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace lumaro {
namespace {

using namespace std::chrono_literals;
using test::AppModelTestAccess;

// The explicit cast turns milliseconds into the tick of Date, so the sum is a Date again whatever
// that tick is.
Date at(Date base, std::chrono::milliseconds offset) {
    return base + std::chrono::duration_cast<Duration>(offset);
}

// Decodes the state file as it is now, so callers flush the model first. The result is empty when
// the contents do not decode.
std::optional<LumaroState> onDisk(const test::ModelKit& kit) {
    return LumaroState::decoded(test::readFile(kit.home.stateFile()));
}

TEST(AppModelSave, TakesTheResumeTimeNoLaterThanTheEarliestSettlingFile) {
    test::ModelKit kit;
    AppModel& model = kit.build(test::ModelOptions().alreadyWelcomed());
    // Puts the clock at a fraction of .7 s so that rounding down shows. With now at 100.7 s, one
    // second earlier is 99.7 s, which is cut to 99 s: 1,700 ms before now.
    const Date now = std::chrono::floor<std::chrono::seconds>(kit.time.now()) + 700ms;
    kit.time.advanceTo(now);
    model.hooks().resumePoint = [&] { return WatchResume{99, {{"/", "UUID"}}, kit.time.now()}; };

    const struct {
        const char* name;
        std::vector<std::chrono::milliseconds> settling; // added, relative to now
        std::chrono::milliseconds expected;              // the saved resume time, relative to now
    } cases[] = {
        {"nothing settling: a second before now, whole seconds", {}, -1700ms},
        {"a file added just before: a second before it", {-300ms}, -1700ms},
        {"one added 5.2 s before, another 2 s before", {-2000ms, -5200ms}, -6700ms},
        {"added after the point was taken (clock skew): now wins", {+400ms}, -1700ms},
    };
    for (const auto& c : cases) {
        // Files left from the case before would pull the resume time back in this one.
        AppModelTestAccess::settler(model).clear();
        int n = 0;
        for (const auto offset : c.settling) {
            // The counter gives each file its own path, so two files in one case stay two entries.
            AppModelTestAccess::settler(model).place("/Downloads/f" + std::to_string(n++),
                                                     Settler::File(at(now, offset)));
        }
        model.save();
        model.flush();
        const auto saved = onDisk(kit);
        ASSERT_TRUE(saved && saved->resume) << c.name;
        EXPECT_EQ(saved->resume->at, at(now, c.expected)) << c.name;
        EXPECT_EQ(saved->resume->eventID, 99u);
        EXPECT_EQ(model.state().resume, saved->resume) << "what is saved is what the model holds";
    }
}

TEST(AppModelSave, KeepsTheOldResumePointWhileCatchingUpOrWithoutAWatcher) {
    test::ModelKit kit;
    LumaroState state = LumaroState::fresh(kit.home.path());
    const WatchResume old{5, {}, dateFromSeconds(1'700'000'000)};
    state.resume = old;
    AppModel& model = kit.build(test::ModelOptions().given(state));

    model.save(); // no hook yet
    EXPECT_EQ(model.state().resume, old);

    model.hooks().resumePoint = [] { return std::optional<WatchResume>(); };
    model.save(); // no watcher running
    EXPECT_EQ(model.state().resume, old);

    // Counts how often the hook is asked, since an unchanged position alone would not show that it
    // was left alone.
    int asked = 0;
    model.hooks().resumePoint = [&] {
        ++asked;
        return WatchResume{6, {}, kit.time.now()};
    };
    // While a catch-up is set, the model must neither ask for a new position nor replace the old
    // one, so event 5 stays on disk even though the hook could offer event 6.
    AppModelTestAccess::catchUp(model) = CatchUp(old.at, {});
    model.rememberWatchPosition();
    model.flush();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(onDisk(kit)->resume, old);

    // With the catch-up gone, the same call takes the new position.
    AppModelTestAccess::catchUp(model).reset();
    model.rememberWatchPosition();
    EXPECT_EQ(model.state().resume->eventID, 6u);
}

TEST(AppModelSave, TellsOfAFailedSaveOnceUntilASaveSucceeds) {
    test::ModelKit kit;
    AppModel& model = kit.build();
    const std::string told =
        "Lumaro couldn't save its data: No space left on device. Recent changes may be lost.";
    sys::ScopedCalls calls;
    // One round of saving: marking the welcome asks for a save, the flush carries it out, and
    // deliver() hands the result back to the model. Without the last step the notice checked below
    // would not be there yet.
    const auto saveWith = [&](bool diskFull) {
        // Both branches of the conditional need one type, hence the cast of the lambda. It fails
        // as write(2) does on a full disk, returning -1 with errno set, and the message for ENOSPC
        // ends up in the notice.
        calls->write = diskFull ? decltype(sys::Calls::write)([](int, const void*, size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        })
                                : sys::systemCalls().write;
        model.markWelcomed();
        model.flush();
        test::ManualExecutor::deliver();
    };

    saveWith(true);
    EXPECT_EQ(model.notice(), told);
    EXPECT_TRUE(kit.log.contains("save failed: No space left on device"));

    // The first notice has to be gone before the second failure, or the check after it could not
    // tell an old notice from a new one.
    model.setNoticeUndo(std::nullopt);
    kit.time.advance(5s);
    ASSERT_FALSE(model.notice());
    saveWith(true);
    EXPECT_FALSE(model.notice()) << "told once while saving keeps failing";

    // A save that goes through makes the next failure worth telling again.
    saveWith(false);
    EXPECT_TRUE(onDisk(kit)->welcomed);
    saveWith(true);
    EXPECT_EQ(model.notice(), told) << "told again after a save went through";
}

TEST(AppModelWelcome, BeginWatchingBeforeTheShellIsReadyStillMarksAndSaves) {
    test::ModelKit kit;
    AppModel& model = kit.build();
    // No startWatching hook is set yet, so this call can only mark the welcome and save.
    model.beginWatching();
    model.flush();
    EXPECT_FALSE(model.needsWelcome());
    EXPECT_TRUE(model.keepBoardOpen());
    EXPECT_TRUE(onDisk(kit)->welcomed);

    int started = 0;
    model.hooks().startWatching = [&] {
        model.flush();
        EXPECT_TRUE(onDisk(kit)->welcomed) << "saved before watching starts";
        ++started;
    };
    // The welcome is already marked, yet the call still has to reach the hook, once.
    model.beginWatching();
    EXPECT_EQ(started, 1);
}

} // namespace
} // namespace lumaro
