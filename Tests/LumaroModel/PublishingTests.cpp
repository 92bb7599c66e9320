/*
 * Checks what the model publishes to its observers: which property names, how many times, and with
 * which animation. Each test clears the kit's change recorder after its setup, acts on a storeless
 * model, and then compares the recorded changes in order. Equal values are normally filtered out,
 * while the board and the tags are announced at each assignment, and some setters publish a second
 * property as a side effect.
 */
#include "LumaroUI/Model/AppModel.h"
#include "Support/ModelKit/ModelKit.h"

#include <gtest/gtest.h>

namespace lumaro {
namespace {

using Change = test::ChangeRecorder::Change;
using test::AppModelTestAccess;

TEST(AppModelPublishing, APropertyIsAnnouncedWhenItChangesTheTagsAndTheBoardOnEveryAssignment) {
    test::ModelKit kit;
    AppModel& model = kit.build(test::ModelOptions().noStore());
    const Animation slide = Animation::easeOut(0.2);
    const Uuid id = Uuid::random();
    const struct {
        const char* property;
        std::function<void()> assign; // a value other than the first one
        // One means the second, equal assignment was filtered out. Two means the property is
        // published without comparing it with its old value.
        std::size_t announced;        // after assigning it twice
    } cases[] = {
        {"search", [&] { model.setSearch("x", slide); }, 1},
        {"selection",
         [&] {
             model.setSelection({1, 2}, slide);
         },
         1},
        {"focused", [&] { model.setFocused(1, slide); }, 1},
        {"boardOpen", [&] { model.setBoardOpen(true, slide); }, 2},
        {"tab", [&] { model.setTab(AppModel::Tab::routes, slide); }, 1},
        {"keepBoardOpen", [&] { model.setKeepBoardOpen(true, slide); }, 1},
        {"pauseShortcutProblem", [&] { model.setPauseShortcutProblem("Taken.", slide); }, 1},
        {"noticeUndo", [&] { model.setNoticeUndo(UndoTarget::record(id), slide); }, 1},
        {"notice", [&] { model.say("Hello"); }, 1},
        {"autoOffer", [&] { AppModelTestAccess::setAutoOffer(model, id); }, 1},
        {"olderWithIdeas", [&] { AppModelTestAccess::setOlderWithIdeas(model, {test::facts("/a", 1)}); }, 1},
        {"tagIDs", [&] { AppModelTestAccess::setTags(model, {1}); }, 2},
    };
    for (const auto& c : cases) {
        // All rows share one model and one recorder, so the changes of the previous row must go
        // before counting.
        kit.changes->clear();
        c.assign();
        c.assign();
        EXPECT_EQ(kit.changes->of(c.property).size(), c.announced) << c.property;
    }
    // The tags are the last row, so the recorder still holds their two changes here. A plain
    // assignment of tags carries no animation, unlike the tag methods, which bring their own.
    EXPECT_EQ(kit.changes->of("tagIDs").front().animation, Animation::none());
    model.setSearch("y", slide);
    EXPECT_EQ(kit.changes->of("search").back(), (Change{"search", slide})) << "with the animation given";
}

TEST(AppModelPublishing, ClosingTheBoardOrSwitchingTabsDropsTheFocus) {
    test::ModelKit kit;
    AppModel& model = kit.build(test::ModelOptions().noStore());
    const struct {
        const char* name;
        std::function<void()> act;
        bool focusKept;
        std::vector<std::string> published;
    } cases[] = {
        {"closing a closed board", [&] { model.setBoardOpen(false); }, false, {"boardOpen", "focused"}},
        {"opening the board", [&] { model.setBoardOpen(true); }, true, {"boardOpen"}},
        {"the same tab", [&] { model.setTab(AppModel::Tab::departures); }, true, {}},
        {"another tab", [&] { model.setTab(AppModel::Tab::routes); }, false, {"tab", "focused"}},
    };
    for (const auto& c : cases) {
        // The tab is reset before the focus is set, because a switch back from routes would drop a
        // focus set earlier. The board is left as the row before had it, so the closed-board row
        // has to run first.
        model.setTab(AppModel::Tab::departures);
        model.setFocused(7);
        kit.changes->clear();
        c.act();
        EXPECT_EQ(model.focused().has_value(), c.focusKept) << c.name;
        EXPECT_EQ(kit.changes->properties(), c.published) << c.name;
    }
}

TEST(AppModelTags, ShowOnlyKnownFilesOnceAndLeaveWithTheirOwnMotion) {
    test::ModelKit kit;
    AppModel& model = kit.build(test::ModelOptions().noStore());
    // Tags can be shown just for departures the model knows, so files 1 and 2 are put in place
    // first and 99 is left out.
    AppModelTestAccess::setDepartures(
        model, {test::waiting(1, "a", std::nullopt), test::waiting(2, "b", std::nullopt)});
    kit.changes->clear();

    model.showTag(1);
    model.showTag(2);
    model.showTag(1);  // already there
    model.showTag(99); // unknown
    EXPECT_EQ(model.tagIDs(), (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(kit.changes->of("tagIDs").size(), 2u);

    kit.changes->clear();
    model.expireTag(1);
    model.dismissTag(2);
    model.dismissTag(2); // already gone: nothing more leaves
    EXPECT_TRUE(model.tagIDs().empty());
    // Three changes are recorded for two tags that left: the repeated dismissal removes nothing
    // but still assigns the list, and that is announced. Expiry eases in over 0.45 s, dismissal
    // eases out over 0.3 s.
    EXPECT_EQ(kit.changes->changes(), (std::vector<Change>{{"tagIDs", Animation::easeIn(0.45)},
                                                           {"tagIDs", Animation::easeOut(0.3)},
                                                           {"tagIDs", Animation::easeOut(0.3)}}));
    EXPECT_EQ(model.departure(1)->status, Departure::Status::boarding) << "an expired tag's file still waits";
    EXPECT_EQ(model.boardingCount(), 2);
}

} // namespace
} // namespace lumaro
