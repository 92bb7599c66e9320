/*
 * Walks a storeless model through say() on a clock the test moves by hand, so lifetimes are exact
 * to the millisecond. A notice and its undo target appear and clear together, and the recorded
 * changes show what observers were told.
 */
#include "LumaroUI/Model/AppModel.h"
#include "Support/ModelKit/ModelKit.h"

#include <gtest/gtest.h>

namespace lumaro {
namespace {

using namespace std::chrono_literals;

TEST(AppModelNotice, ClearsAfterItsOwnLifetimeCountedFromTheNewestSay) {
    const struct {
        const char* name;
        std::optional<UndoTarget> first;
        std::optional<UndoTarget> second;
        Duration lifetime; // of the second notice
    } cases[] = {
        {"plain after plain", std::nullopt, std::nullopt, 5s},
        {"undo after plain", std::nullopt, UndoTarget::record(Uuid::random()), 9s},
        {"plain after undo: the undo goes with the first", UndoTarget::batch(Uuid::random()), std::nullopt,
         5s},
    };
    for (const auto& c : cases) {
        test::ModelKit kit;
        AppModel& model = kit.build(test::ModelOptions().noStore());
        model.say("first", c.first);
        // The second say comes 3 s into the first notice's time. A first timer left running would
        // fire at 5 s, just 2 s after the second say, and clear the wrong notice.
        kit.time.advance(3s);
        model.say("second", c.second);
        EXPECT_EQ(model.noticeUndo(), c.second) << c.name;

        kit.time.advance(c.lifetime - 1ms);
        EXPECT_EQ(model.notice(), "second") << c.name << ": the first notice's timer did nothing";
        EXPECT_EQ(model.noticeUndo(), c.second) << c.name;
        kit.time.advance(1ms);
        EXPECT_FALSE(model.notice()) << c.name;
        EXPECT_FALSE(model.noticeUndo()) << c.name;
        EXPECT_EQ(kit.time.pendingTasks(), 0u) << c.name;
    }
}

TEST(AppModelNotice, TheSameNoticeAgainAnnouncesNothingButLastsItsFullTimeAgain) {
    test::ModelKit kit;
    AppModel& model = kit.build(test::ModelOptions().noStore());
    kit.changes->clear();
    model.say("same");
    kit.time.advance(3s);
    model.say("same");
    kit.time.advance(3s);
    EXPECT_EQ(model.notice(), "same");
    // Now 5 s after the second say, so the notice clears. The two announcements are the first say
    // and this clearing.
    kit.time.advance(2s);
    EXPECT_EQ(kit.changes->properties(), (std::vector<std::string>{"notice", "notice"}));
}

} // namespace
} // namespace lumaro
