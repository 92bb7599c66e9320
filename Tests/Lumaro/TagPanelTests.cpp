#include "Lumaro/App/HotKeys.h"
#include "Lumaro/Panels/TagPanel.h"
#include "LumaroUI/Tags/TagStack.h"
#include "Support/ModelKit/ModelKit.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace lumaro {
namespace {

ScreenFrames screen(QRect frame, QRect visible, ScreenFlip flip) {
    return {flip.toScreen(QRectF(frame)), flip.toScreen(QRectF(visible))};
}

TEST(TagPanel, ThePanelSitsBottomRightOnThePointersScreen) {
    // Two screens side by side; the left one has a panel of 30 pixels along its bottom.
    const ScreenFlip flip{800};
    ActiveScreen::Layout layout{{screen({0, 0, 1280, 800}, {0, 0, 1280, 770}, flip),
                                 screen({1280, 0, 1920, 1080}, {1280, 0, 1920, 1080}, flip)},
                                0,
                                flip};
    struct Case {
        QPoint pointer;
        QRect expected;
    };
    const Case cases[] = {
        {{10, 10}, {1280 - 388, 770 - 200, 388, 200}},
        {{1500, 900}, {1280 + 1920 - 388, 1080 - 200, 388, 200}},
        {{-50, -50}, {1280 - 388, 770 - 200, 388, 200}}, // off every screen: the primary one
    };
    for (const Case& c : cases)
        EXPECT_EQ(TagPanel::frameFor(layout, c.pointer, {388, 200}), c.expected) << c.pointer.x();
    EXPECT_EQ(TagPanel::frameFor({}, {0, 0}, {388, 200}), std::nullopt);
}

TEST(HotKeys, ATakenPauseShortcutSaysWhichOne) {
    const KeyShortcut shortcut{35, KeyShortcut::control | KeyShortcut::option, "P"};
    EXPECT_EQ(HotKeys::takenProblem(shortcut),
              shortcut.display() + " is taken by another app. Choose a different shortcut.");
}

// Widgets need the application object before the model's tests make a core one.
struct WidgetsApplication : ::testing::Environment {
    void SetUp() override {
        static int argc = 1;
        static char name[] = "lumaro-shell-tests";
        static char* argv[] = {name, nullptr};
        if (!qApp) new QApplication(argc, argv);
    }
};
[[maybe_unused]] const auto* const widgetsApplication =
    ::testing::AddGlobalTestEnvironment(new WidgetsApplication);

struct TagPanelModel : ::testing::Test {
    test::ModelKit kit;
    AppModel& model = kit.build(test::ModelOptions().alreadyWelcomed());
    TagPanel panel{model, kit.time, Appearance{}, {.pointer = [] { return QPoint(10, 10); }}};

    void turn() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

TEST_F(TagPanelModel, TheAutomaticOfferKeepsThePanelUpAndItHidesLateWhenAllIsGone) {
    turn();
    EXPECT_FALSE(panel.isVisible());

    const Uuid route = Uuid::parse("11111111-1111-4111-8111-111111111111").value();
    test::AppModelTestAccess::editState(
        model, [&](LumaroState& s) { s.routes.push_back(test::extRoute("pdf", kit.home / "Documents")); });
    test::AppModelTestAccess::editState(model, [&](LumaroState& s) { s.routes.back().id = route; });
    test::AppModelTestAccess::setAutoOffer(model, route);
    turn();
    ASSERT_TRUE(panel.hasContent());
    EXPECT_TRUE(panel.isVisible());

    test::AppModelTestAccess::setTags(model, {});
    turn();
    EXPECT_TRUE(panel.isVisible()) << "the offer alone keeps the panel";

    test::AppModelTestAccess::setAutoOffer(model, std::nullopt);
    turn();
    panel.stack().settle();
    turn();
    kit.time.advance(std::chrono::milliseconds(590));
    EXPECT_TRUE(panel.isVisible());
    kit.time.advance(std::chrono::milliseconds(20));
    EXPECT_FALSE(panel.isVisible());
}

} // namespace
} // namespace lumaro
