#include "LumaroUI/Model/AppModel.h"
#include "Support/ModelKit/ModelKit.h"

#include <gtest/gtest.h>

namespace lumaro {
namespace {

using Change = test::ChangeRecorder::Change;
using test::AppModelTestAccess;

TEST(AppModelPublishing, EveryAssignmentPublishesOnceEqualValuesToo) {
    test::ModelKit kit;
    AppModel& model = kit.build(test::ModelOptions().noStore());
    const Animation slide = Animation::easeOut(0.2);
    kit.changes->clear();

    model.setSearch("x");
    model.setSearch("x");
    model.setSelection({1, 2}, slide);
    model.setFocused(1);
    model.setKeepBoardOpen(false);
    model.setPauseShortcutProblem("Ctrl+Alt+P is taken by another app. Choose a different shortcut.");
    model.setNoticeUndo(std::nullopt);

    EXPECT_EQ(kit.changes->changes(), (std::vector<Change>{
                                          {"search", Animation::none()},
                                          {"search", Animation::none()},
                                          {"selection", slide},
                                          {"focused", Animation::none()},
                                          {"keepBoardOpen", Animation::none()},
                                          {"pauseShortcutProblem", Animation::none()},
                                          {"noticeUndo", Animation::none()},
                                      }));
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
        {"the same tab", [&] { model.setTab(AppModel::Tab::departures); }, true, {"tab"}},
        {"another tab", [&] { model.setTab(AppModel::Tab::routes); }, false, {"tab", "focused"}},
    };
    for (const auto& c : cases) {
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
    EXPECT_EQ(kit.changes->changes(), (std::vector<Change>{{"tagIDs", Animation::easeIn(0.45)},
                                                           {"tagIDs", Animation::easeOut(0.3)},
                                                           {"tagIDs", Animation::easeOut(0.3)}}));
    EXPECT_EQ(model.departure(1)->status, Departure::Status::boarding) << "an expired tag's file still waits";
    EXPECT_EQ(model.boardingCount(), 2);
}

} // namespace
} // namespace lumaro
