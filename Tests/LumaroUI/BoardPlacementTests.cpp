/*
 * Checks the geometry that puts the board against one edge of a screen: whether it touches or
 * floats, what margins its window keeps, and where the window lands at rest and during a drag. A
 * BoardPlacement is made from an edge, the whole screen and the visible frame, or by dragging from
 * the edge and visible frame alone, and then turns a window size into a frame. Coordinates grow
 * upwards, so a rect's y is its bottom, and a screen's origin may be negative.
 */
#include "LumaroUI/Board/BoardPlacement.h"
#include "ScreenGeometryPrinters.h"

#include <gtest/gtest.h>
#include <utility>

namespace lumaro {
namespace {

// A 1440 × 900 screen; a top bar takes 25 points at its top.
constexpr ScreenRect screen{0, 0, 1440, 900};
// The order is top, left, bottom, right: an attached bottom edge zeroes the third value, an
// attached left edge the second.
constexpr EdgeInsets floatingMargins{44, 44, 60, 44};

struct PlacementCase {
    const char* name;
    BoardEdge edge;
    ScreenRect screen;
    ScreenRect visible;
    // A gap of 8 points between the screen's edge and the visible frame still attaches, 9 does
    // not. The top edge attaches even under a bar of 25 or 40 points.
    bool attached;
    // A y for bottom and top, an x for left and right. Attached, it is the screen's own edge,
    // except at the top, where the visible frame's top counts (200 + 1040 = 1240). Floating, it
    // lies 10 points inside the visible frame: 70 gives 80, and 1390 on the right gives 1380.
    double anchor;
    // When floating, the margin at the edge is cut to the distance between the anchor and the
    // screen's end. An anchor of 19 leaves 19 of the 60 below; 1440 - 1418 leaves 22 of the 44 on
    // the right.
    EdgeInsets margins;
    // Tall screens stop at 372. A visible height of 500 gives 300 at the bottom and top. At the
    // sides 605 gives 305, so 500 would give 200, and the floor of 220 applies.
    double listHeight;
};

TEST(BoardPlacement, AttachesOrFloatsAndTrimsTheMarginAtTheScreensEnd) {
    const PlacementCase cases[] = {
        {"auto-hidden dock sliver",
         BoardEdge::bottom,
         screen,
         {0, 8, 1440, 867},
         true,
         0,
         {44, 44, 0, 44},
         372},
        {"dock 9 high", BoardEdge::bottom, screen, {0, 9, 1440, 866}, false, 19, {44, 44, 19, 44}, 372},
        {"dock 70 high", BoardEdge::bottom, screen, {0, 70, 1440, 805}, false, 80, {44, 44, 60, 44}, 372},
        {"bottom of a screen below the primary",
         BoardEdge::bottom,
         {-1280, -1024, 1280, 1024},
         {-1280, -1015, 1280, 1015},
         false,
         -1005,
         {44, 44, 19, 44},
         372},
        {"left, dock 60 wide", BoardEdge::left, screen, {60, 0, 1380, 875}, false, 70, {44, 44, 60, 44}, 372},
        {"left, dock 20 wide", BoardEdge::left, screen, {20, 0, 1420, 875}, false, 30, {44, 30, 60, 44}, 372},
        {"left, dock elsewhere", BoardEdge::left, screen, {0, 70, 1440, 805}, true, 0, {44, 0, 60, 44}, 372},
        {"right, dock 50 wide",
         BoardEdge::right,
         screen,
         {0, 0, 1390, 875},
         false,
         1380,
         {44, 44, 60, 44},
         372},
        {"right, dock 12 wide",
         BoardEdge::right,
         screen,
         {0, 0, 1428, 875},
         false,
         1418,
         {44, 44, 60, 22},
         372},
        {"right, no dock", BoardEdge::right, screen, {0, 0, 1440, 875}, true, 1440, {44, 44, 60, 0}, 372},
        {"top under a 25 top bar",
         BoardEdge::top,
         screen,
         {0, 0, 1440, 875},
         true,
         875,
         {0, 44, 60, 44},
         372},
        {"top under a 40 bar, second screen",
         BoardEdge::top,
         {1440, 200, 1920, 1080},
         {1440, 200, 1920, 1040},
         true,
         1240,
         {0, 44, 60, 44},
         372},
        {"top with a dock below",
         BoardEdge::top,
         screen,
         {0, 70, 1440, 805},
         true,
         875,
         {0, 44, 60, 44},
         372},
        // The list shrinks with the room, side edges losing more, but never below 220.
        {"short screen, bottom",
         BoardEdge::bottom,
         {0, 0, 800, 525},
         {0, 0, 800, 500},
         true,
         0,
         {44, 44, 0, 44},
         300},
        {"short screen, top",
         BoardEdge::top,
         {0, 0, 800, 525},
         {0, 0, 800, 500},
         true,
         500,
         {0, 44, 60, 44},
         300},
        {"short screen, left",
         BoardEdge::left,
         {0, 0, 800, 525},
         {0, 0, 800, 500},
         true,
         0,
         {44, 0, 60, 44},
         220},
        {"short screen, right",
         BoardEdge::right,
         {0, 0, 800, 525},
         {0, 0, 800, 500},
         true,
         800,
         {44, 44, 60, 0},
         220},
        {"room for a 305 list, side",
         BoardEdge::right,
         {0, 0, 800, 630},
         {0, 0, 800, 605},
         true,
         800,
         {44, 44, 60, 0},
         305},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BoardPlacement placement(c.edge, c.screen, c.visible);
        EXPECT_EQ(placement.edge, c.edge);
        EXPECT_EQ(placement.attached, c.attached);
        EXPECT_EQ(placement.anchor, c.anchor);
        EXPECT_EQ(placement.margins, c.margins);
        EXPECT_EQ(placement.listHeight, c.listHeight);
    }
}

// These margins depend on the edge and the flag alone. A placement made for a screen can have a
// smaller one, such as 19 in place of 60 above a low dock.
TEST(BoardPlacement, StandardMarginsLeaveOutOnlyTheSideOnTheEdgeWhenAttached) {
    EXPECT_EQ(BoardPlacement::standardMargins(BoardEdge::bottom, true), (EdgeInsets{44, 44, 0, 44}));
    EXPECT_EQ(BoardPlacement::standardMargins(BoardEdge::top, true), (EdgeInsets{0, 44, 60, 44}));
    EXPECT_EQ(BoardPlacement::standardMargins(BoardEdge::left, true), (EdgeInsets{44, 0, 60, 44}));
    EXPECT_EQ(BoardPlacement::standardMargins(BoardEdge::right, true), (EdgeInsets{44, 44, 60, 0}));
    for (const auto edge : BoardEdge::allCases) {
        EXPECT_EQ(BoardPlacement::standardMargins(edge, false), floatingMargins);
    }
}

// The anchor is the visible edge itself, without the 10-point gap of a resting board that floats:
// a bottom at 70 gives 70, not 80. The margins are not trimmed either.
TEST(BoardPlacement, WhileDraggedFloatsOnTheVisibleFramesOwnEdge) {
    constexpr ScreenRect visible{60, 70, 1380, 805};
    const std::pair<BoardEdge, double> anchors[] = {
        {BoardEdge::bottom, 70}, {BoardEdge::top, 875}, {BoardEdge::left, 60}, {BoardEdge::right, 1440}};
    for (const auto& [edge, anchor] : anchors) {
        SCOPED_TRACE(BoardEdge(edge).rawValue());
        const auto placement = BoardPlacement::dragging(edge, visible);
        EXPECT_EQ(placement.edge, edge);
        EXPECT_FALSE(placement.attached);
        EXPECT_EQ(placement.margins, floatingMargins);
        EXPECT_EQ(placement.anchor, anchor);
        EXPECT_EQ(placement.listHeight, 372);
    }
}

// The anchor must take part in equality, or a board that moved while its edge, margins and list
// height stayed the same would compare as unmoved.
TEST(BoardPlacement, PlacementsDifferingOnlyInTheAnchorAreNotEqual) {
    const BoardPlacement a(BoardEdge::bottom, screen, {0, 70, 1440, 805});
    BoardPlacement b = a;
    EXPECT_EQ(a, b);
    b.anchor += 1;
    EXPECT_NE(a, b);
}

// The left and bottom margins shift the origin, and both margins of an axis come off the size: 100
// + 44 = 144, 424 - 88 = 336, 88 - 44 = 44. The second check passes the margins directly, so y
// moves by 60 and the height loses 104.
TEST(BoardPlacement, BoardRectIsTheWindowLessItsMargins) {
    const BoardPlacement placement(BoardEdge::bottom, screen, {0, 0, 1440, 875});
    EXPECT_EQ(placement.boardRect({100, 0, 424, 88}), (ScreenRect{144, 0, 336, 44}));
    EXPECT_EQ(BoardMetrics::boardRect({10, 20, 200, 304}, floatingMargins), (ScreenRect{54, 80, 112, 200}));
}

struct RestingCase {
    const char* name;
    BoardPlacement placement;
    ScreenSize size;
    double offset;
    ScreenRect screen;
    ScreenRect visible;
    ScreenRect frame;
};

// The offset places the board's middle, not the window's. The board is then held inside the
// visible frame and far enough from the screen's ends for its margins, here between 44 and 1396,
// so offset 1 gives 1396 - 336 - 44 = 1016. Beside a dock ending at 100 the lower limit is 100 and
// the window starts at 56: margins may overlap the dock.
TEST(BoardPlacement, RestingWindowFrameFollowsTheOffsetWithinTheVisibleFrame) {
    constexpr ScreenRect menuBarOnly{0, 0, 1440, 875};
    constexpr ScreenRect leftDock{100, 0, 1340, 875};
    const BoardPlacement bottom(BoardEdge::bottom, screen, menuBarOnly);
    const BoardPlacement bottomBesideDock(BoardEdge::bottom, screen, leftDock);
    constexpr ScreenSize tab{424, 44}; // a 336 × 44 tab and its margins
    constexpr ScreenRect leftScreen{-1440, 0, 1440, 900};
    const RestingCase cases[] = {
        {"offset 0.5 centres on the screen", bottom, tab, 0.5, screen, menuBarOnly, {508, 0, 424, 44}},
        {"offset 0 puts the near end on lo", bottom, tab, 0, screen, menuBarOnly, {0, 0, 424, 44}},
        {"offset 1 puts the far end on hi", bottom, tab, 1, screen, menuBarOnly, {1016, 0, 424, 44}},
        // The visible frame's middle is 770; the screen's, 720, wins.
        {"the screen's middle, not the visible frame's",
         bottomBesideDock,
         tab,
         0.5,
         screen,
         leftDock,
         {508, 0, 424, 44}},
        {"offset 0 beside a dock stops at the dock",
         bottomBesideDock,
         tab,
         0,
         screen,
         leftDock,
         {56, 0, 424, 44}},
        {"too long for the room: centred on it",
         bottom,
         {2000, 44},
         0,
         screen,
         menuBarOnly,
         {-280, 0, 2000, 44}},
        {"a half point rounds up", bottom, {423, 44}, 0.5, screen, menuBarOnly, {509, 0, 423, 44}},
        {"a negative half point rounds down",
         BoardPlacement(BoardEdge::bottom, leftScreen, leftScreen),
         {423, 44},
         0.5,
         leftScreen,
         leftScreen,
         {-932, 0, 423, 44}},
        {"floating above a dock",
         BoardPlacement(BoardEdge::bottom, screen, {0, 70, 1440, 805}),
         {424, 148},
         0.5,
         screen,
         {0, 70, 1440, 805},
         {508, 20, 424, 148}},
        {"hanging from the top bar",
         BoardPlacement(BoardEdge::top, screen, menuBarOnly),
         {424, 104},
         0.5,
         screen,
         menuBarOnly,
         {508, 771, 424, 104}},
        // A 112 × 200 side tab: lo is 60 (the bottom margin), hi 856 (below the top margin).
        {"left, middle",
         BoardPlacement(BoardEdge::left, screen, menuBarOnly),
         {156, 304},
         0.5,
         screen,
         menuBarOnly,
         {0, 290, 156, 304}},
        {"left, top end",
         BoardPlacement(BoardEdge::left, screen, menuBarOnly),
         {156, 304},
         1,
         screen,
         menuBarOnly,
         {0, 596, 156, 304}},
        {"left, bottom end",
         BoardPlacement(BoardEdge::left, screen, menuBarOnly),
         {156, 304},
         0,
         screen,
         menuBarOnly,
         {0, 0, 156, 304}},
        {"right, beside a dock",
         BoardPlacement(BoardEdge::right, screen, {0, 0, 1390, 875}),
         {200, 304},
         0.5,
         screen,
         {0, 0, 1390, 875},
         {1224, 290, 200, 304}},
        {"right, attached",
         BoardPlacement(BoardEdge::right, screen, menuBarOnly),
         {156, 304},
         0.5,
         screen,
         menuBarOnly,
         {1284, 290, 156, 304}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Across the edge the window reaches past the anchor by its margin: 80 - 60 gives y 20.
        // Along a side, 0.5 puts the board's middle at 450, so a 200-high board starts at 350 and
        // its window at 290. Halves round away from zero: 508.5 to 509, -931.5 to -932.
        EXPECT_EQ(c.placement.windowFrame(c.size, c.offset, c.screen, c.visible), c.frame);
    }
}

// With a point in place of an offset, the board is centred on it and held in the visible frame,
// while the margins may go past: at (10, 10) the board stops at the origin and the window at (-44,
// -60).
TEST(BoardPlacement, FollowingWindowFrameCentresOnThePointWithinTheVisibleFrame) {
    constexpr ScreenRect visible{0, 0, 1440, 875};
    const auto placement = BoardPlacement::dragging(BoardEdge::bottom, visible);
    constexpr ScreenSize size{424, 148}; // a 336 × 44 tab
    const std::pair<ScreenPoint, ScreenRect> cases[] = {
        {{700, 400}, {488, 318, 424, 148}},
        {{10, 10}, {-44, -60, 424, 148}},
        {{1435, 870}, {1060, 771, 424, 148}},
    };
    for (const auto& [middle, frame] : cases) {
        EXPECT_EQ(placement.windowFrame(size, middle, visible), frame);
    }
    // Too tall for a 30-point-high visible frame: centred on it.
    EXPECT_EQ(placement.windowFrame(size, ScreenPoint{700, 400}, {0, 0, 1440, 30}),
              (ScreenRect{488, -67, 424, 148}));
}

// The results fit signed distances, negative beyond an edge, with the smallest winning. The point
// (1200, 999) is 1 from the top but 200 past the right, so right wins; absolute distances would
// pick the top.
TEST(BoardPlacement, NearestEdgeBreaksTiesInTheOrderBottomTopLeftRight) {
    constexpr ScreenRect square{0, 0, 1000, 1000};
    constexpr ScreenRect tall{0, 0, 1000, 2000};
    const struct {
        ScreenPoint point;
        ScreenRect visible;
        BoardEdge edge;
    } cases[] = {
        {{500, 500}, square, BoardEdge::bottom}, // all four equal
        {{500, 1000}, tall, BoardEdge::left},    // left and right equal
        {{500, 990}, square, BoardEdge::top},    {{995, 500}, square, BoardEdge::right},
        {{-20, 500}, square, BoardEdge::left}, // outside: the edge it crossed
        {{500, 1010}, square, BoardEdge::top},   {{1200, 999}, square, BoardEdge::right},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BoardPlacement::nearestEdge(c.point, c.visible), c.edge) << c.point.x << ", " << c.point.y;
    }
}

// Bottom and top read x, left and right read y, and the other coordinate is ignored, hence the
// 9999s. The screen's origin comes off first: (350 - 100) / 1000 = 0.25.
TEST(BoardPlacement, OffsetIsAFractionOfTheWholeScreenHeldWithinZeroAndOne) {
    constexpr ScreenRect second{100, 50, 1000, 500};
    const struct {
        ScreenPoint point;
        BoardEdge edge;
        double offset;
    } cases[] = {
        {{600, 9999}, BoardEdge::bottom, 0.5}, {{350, 0}, BoardEdge::top, 0.25},
        {{9999, 300}, BoardEdge::left, 0.5},   {{0, 175}, BoardEdge::right, 0.25},
        {{50, 300}, BoardEdge::bottom, 0},     {{1200, 300}, BoardEdge::top, 1},
        {{600, 20}, BoardEdge::left, 0},       {{600, 700}, BoardEdge::right, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BoardPlacement::offset(c.point, c.edge, second), c.offset)
            << c.point.x << ", " << c.point.y;
    }
    // There is no tolerance here: the result must be the very double that 0.333 denotes.
    EXPECT_EQ(BoardPlacement::offset({433, 0}, BoardEdge::bottom, second), 0.333);
}

} // namespace
} // namespace lumaro
