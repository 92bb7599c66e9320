/*
 * Checks how the panel finds its place on a desktop of several screens. Qt reports rectangles with
 * y growing downwards, while the frames here have y growing upwards from the bottom edge of the
 * primary screen, and ScreenFlip converts both ways. A pointer position is flipped,
 * ActiveScreen::pick turns it into an index, tagPanelFrame puts the panel into that screen's
 * visible part, and the result is flipped back for Qt.
 */
#include "LumaroUI/Screen/ActiveScreen.h"
#include "LumaroUI/Screen/TagPanelFrame.h"
#include "ScreenGeometryPrinters.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace lumaro {
namespace {

// Two screens side by side, tops aligned, as Qt reports them (y down): the primary laptop screen with a
// 25-high bar at its top, and a larger screen on its right with a 40-high desktop panel at its bottom.
const QRect laptopWindow{0, 0, 1440, 900};
const QRect laptopAvailable{0, 25, 1440, 875};
const QRect wideWindow{1440, 0, 1920, 1080};
const QRect wideAvailable{1440, 0, 1920, 1040};

// With the primary's bottom edge at 900, a rectangle's new y is 900 - (y + height). The wide
// screen gives 900 - 1080 = -180, its available part 900 - 1040 = -140. The frames below use flip
// while they are initialised, so it has to be defined before them.
const ScreenFlip flip = ScreenFlip::forPrimary(laptopWindow);
const ScreenFrames laptop{flip.toScreen(QRectF(laptopWindow)), flip.toScreen(QRectF(laptopAvailable))};
const ScreenFrames wide{flip.toScreen(QRectF(wideWindow)), flip.toScreen(QRectF(wideAvailable))};

TEST(ScreenFlip, TurnsWindowRectsIntoYUpFramesAndBack) {
    EXPECT_EQ(laptop.frame, (ScreenRect{0, 0, 1440, 900}));
    EXPECT_EQ(laptop.visible, (ScreenRect{0, 0, 1440, 875}));
    EXPECT_EQ(wide.frame, (ScreenRect{1440, -180, 1920, 1080}));
    EXPECT_EQ(wide.visible, (ScreenRect{1440, -140, 1920, 1040}));
    EXPECT_EQ(flip.toWindowPixels(wide.visible), wideAvailable);
    // A point has no height to subtract: 900 - 500 = 400.
    EXPECT_EQ(flip.toScreen(QPointF(2000, 500)), (ScreenPoint{2000, 400}));
    // A primary screen that does not start at the top of the desktop.
    EXPECT_EQ(ScreenFlip::forPrimary({0, 300, 1440, 900}).toScreen(QRectF(0, 300, 1440, 900)),
              (ScreenRect{0, 0, 1440, 900}));
}

TEST(ActiveScreen, PicksTheScreenUnderThePointerElseThePrimary) {
    const std::vector<ScreenFrames> both{laptop, wide};
    const struct {
        const char* name;
        std::vector<ScreenFrames> screens;
        QPointF pointer; // where Qt reports it
        std::optional<std::size_t> primary;
        // An index into screens, as is primary; empty when there is nothing to pick from.
        std::optional<std::size_t> picked;
    } cases[] = {
        {"on the laptop", both, {700, 400}, 0, 0},
        {"on the second screen", both, {2000, 500}, 0, 1},
        {"on the seam: the right-hand screen's first column", both, {1440, 500}, 0, 1},
        {"laptop's last row", both, {700, 899}, 0, 0},
        {"below the laptop, beside the taller screen", both, {700, 950}, 0, 0},
        {"below the laptop, primary is the second", both, {700, 950}, 1, 1},
        {"off every screen, no primary known", both, {-50, -50}, std::nullopt, 0},
        {"no screens", {}, {700, 400}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A pointer at y 950 becomes -50, below the laptop and left of the wide screen, so the
        // primary decides. Without a primary the first screen is taken.
        EXPECT_EQ(ActiveScreen::pick(c.screens, flip.toScreen(c.pointer), c.primary), c.picked);
    }
}

TEST(TagPanelFrame, SitsInTheBottomRightOfTheVisibleFrameUnderThePointer) {
    const std::vector<ScreenFrames> screens{laptop, wide};
    // The right screen with a desktop panel down its right side as well.
    const ScreenFrames narrowed{wide.frame, {1440, -140, 1872, 1040}};
    const struct {
        const char* name;
        std::vector<ScreenFrames> screens;
        QPointF pointer;
        ScreenSize fitting;
        QRect window; // where the panel lands, as Qt places it
    } cases[] = {
        {"laptop", screens, {700, 400}, {300, 121}, {1140, 779, 300, 121}},
        {"second screen, above its panel", screens, {2000, 500}, {300, 121}, {3060, 919, 300, 121}},
        {"no screen under the pointer: the primary",
         screens,
         {5000, 5000},
         {300, 121},
         {1140, 779, 300, 121}},
        {"panel on the right of the screen",
         {laptop, narrowed},
         {2000, 500},
         {300, 121},
         {3012, 919, 300, 121}},
        {"an empty stack is one point high", screens, {700, 400}, {300, 0}, {1140, 899, 300, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto index = ActiveScreen::pick(c.screens, flip.toScreen(c.pointer), 0);
        // The index is dereferenced next, so an empty one has to end the test here.
        ASSERT_TRUE(index);
        const ScreenRect frame = tagPanelFrame(c.screens[*index].visible, c.fitting);
        EXPECT_EQ(flip.toWindowPixels(frame), c.window);
    }
    // In y-up coordinates the panel's y is its lower edge, which is 0 at the bottom of the laptop.
    EXPECT_EQ(tagPanelFrame(laptop.visible, {300, 121}), (ScreenRect{1140, 0, 300, 121}));
}

TEST(ActiveScreen, CurrentReadsQtsScreensInScreenCoordinates) {
    // QApplication keeps references to argc and argv for as long as it lives, so they are static
    // and outlast this test.
    static int argc = 1;
    static char name[] = "LumaroUITests";
    static char* argv[] = {name, nullptr};
    if (qApp == nullptr) new QApplication(argc, argv); // lives for the whole test run
    const QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    const auto current = ActiveScreen::current();
    ASSERT_TRUE(current);
    const QRect geometry = primary->geometry();
    // The expected y is 0 wherever Qt puts the primary screen, because frames are measured from
    // its bottom edge.
    EXPECT_EQ(current->frame,
              (ScreenRect{static_cast<double>(geometry.x()), 0, static_cast<double>(geometry.width()),
                          static_cast<double>(geometry.height())}));
}

} // namespace
} // namespace lumaro
