/*
 * Checks the geometry of dragging the board and the small state machine that decides when a press
 * becomes a drag. A grab offset is taken at the press, each pointer position then gives a
 * placement and a window frame, and the drop turns the board's last place into an edge and an
 * offset along it. Coordinates grow upwards, so the top edge has the large y values. Window frames
 * include margins around the board, which boardRect takes off again.
 */
#include "LumaroUI/Board/BoardDrag.h"
#include "LumaroUI/Board/BoardMove.h"
#include "ScreenGeometryPrinters.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace lumaro {
namespace {

// The visible frame is 25 points shorter at the top than the whole screen. Placing uses the
// visible one, while a drop's offset is a share of the whole.
constexpr ScreenFrames laptop{{0, 0, 1440, 900}, {0, 0, 1440, 875}};

TEST(BoardDrag, GrabIsThePointersOffsetFromTheBoardsCentre) {
    // The board's centre is (552 + 168, 0 + 22) = (720, 22), so the pointer at (700, 30) is 20 to
    // the left and 8 above.
    EXPECT_EQ(BoardDrag::grab({700, 30}, {552, 0, 336, 44}), (ScreenOffset{-20, 8}));
}

TEST(BoardDrag, DraggedBoardTakesTheNearestEdgeDetached) {
    const auto placement = BoardDrag::placement({30, 400}, laptop.visible);
    EXPECT_EQ(placement, BoardPlacement::dragging(BoardEdge::left, laptop.visible));
    EXPECT_FALSE(placement.attached);
    // The pointer is 15 points from the visible top at 875, far nearer than the other edges.
    EXPECT_EQ(BoardDrag::placement({700, 860}, laptop.visible).edge, BoardEdge::top);
}

TEST(BoardDrag, BoardFollowsThePointerAndStaysUnderItWhenItShrinks) {
    const auto left = BoardDrag::placement({30, 400}, laptop.visible);
    const auto bottom = BoardDrag::placement({700, 30}, laptop.visible);
    constexpr ScreenSize sideTab{200, 304}; // 112 × 200 and the floating margins
    constexpr ScreenSize tab{424, 148};     // 336 × 44
    // Traced for the first case: pointer minus grab puts the centre at (720, 22) and the board at
    // (552, 0). The window starts 44 further left and 60 further down, at (508, -60). With the
    // pointer at y 5 the board would sink to -25, so it is held at 0 and the frame is the same.
    const struct {
        const char* name;
        BoardDrag::FrameRequest request;
        ScreenRect frame;
    } cases[] = {
        {"held where it was grabbed",
         {bottom, tab, {700, 30}, {-20, 8}, laptop.visible},
         {508, -60, 424, 148}},
        {"held within the visible frame",
         {bottom, tab, {700, 5}, {-20, 8}, laptop.visible},
         {508, -60, 424, 148}},
        // The grab was taken on the wide bottom tab; on the narrow side tab it is held to half its width.
        {"grab held within the smaller board",
         {left, sideTab, {30, 400}, {-150, 8}, laptop.visible},
         {-14, 232, 200, 304}},
        {"grab within the board is kept",
         {left, sideTab, {300, 400}, {-50, -100}, laptop.visible},
         {250, 340, 200, 304}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenRect frame = BoardDrag::windowFrame(c.request);
        EXPECT_EQ(frame, c.frame);
        const ScreenRect board = c.request.placement.boardRect(frame);
        // Both bounds count as inside: in the shrunken case the grab of -150 is cut to -56, which
        // puts the board's left side exactly under the pointer at x 30.
        EXPECT_TRUE(c.request.pointer.x >= board.minX() && c.request.pointer.x <= board.maxX());
    }
}

TEST(BoardDrag, DropRestsOnTheEdgeNearestThePointerAtTheBoardsCentre) {
    // The pointer picks the edge, the board's centre the offset. On the left the centre's height
    // 400 is divided by the full 900; at the bottom 268 by 1440. The last board's centre lies at
    // -50, below the screen, and its offset is held at 0.
    const struct {
        const char* name;
        ScreenPoint pointer;
        ScreenRect board;
        BoardPosition position;
    } cases[] = {
        {"left, at the centre's height", {20, 500}, {0, 300, 112, 200}, {BoardEdge::left, 400.0 / 900}},
        {"top, centred", {700, 860}, {552, 780, 336, 44}, {BoardEdge::top, 0.5}},
        {"released below the screen", {700, -5}, {100, 0, 336, 44}, {BoardEdge::bottom, 268.0 / 1440}},
        {"right, board partly off the screen", {1430, 100}, {1300, -150, 112, 200}, {BoardEdge::right, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BoardDrag::drop(c.pointer, c.board, laptop), c.position);
    }
}

TEST(BoardDrag, DroppedBoardRestsWhereItsCentreWas) {
    const ScreenRect dropped{0, 300, 112, 200};
    const BoardPosition position = BoardDrag::drop({20, 500}, dropped, laptop);
    const BoardPlacement resting(position.edge, laptop.frame, laptop.visible);
    // The window is 156 wide, not 200: the attached side has no 44-point margin, so 112 + 44
    // remain.
    const ScreenRect frame = resting.windowFrame({156, 304}, position.offset, laptop.frame, laptop.visible);
    const ScreenRect board = resting.boardRect(frame);
    EXPECT_EQ(board.midY(), dropped.midY());
    EXPECT_EQ(board.minX(), 0); // attached to the left edge
}

TEST(MoveGesture, ADragBeginsThreePointsFromThePressAndReportsEveryChangeThenOneEnd) {
    using Moves = std::vector<std::optional<BoardMove>>;
    const auto changed = std::optional(BoardMove::changed);
    const auto ended = std::optional(BoardMove::ended);
    // Distance is measured straight from the press: (102, 102) is about 2.83 away and (100, 97.01)
    // is 2.99, both too near, while (102.2, 102.2) is about 3.11. Once begun, a drag goes on
    // reporting even back at the press point.
    const struct {
        const char* name;
        std::vector<QPointF> moves; // after a press at (100, 100)
        Moves reported;             // one per move, then the release's
    } cases[] = {
        {"a click", {}, {std::nullopt}},
        {"a wobble under 3 points", {{102, 100}, {102, 102}, {100, 97.01}}, {{}, {}, {}, {}}},
        {"exactly 3 points", {{103, 100}, {103, 100}}, {changed, changed, ended}},
        {"a diagonal drag",
         {{101, 101}, {102.2, 102.2}, {90, 90}, {100, 100}},
         {{}, changed, changed, changed, ended}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MoveGesture gesture;
        gesture.press({100, 100});
        Moves reported;
        for (const QPointF point : c.moves)
            reported.push_back(gesture.move(point));
        reported.push_back(gesture.release());
        EXPECT_EQ(reported, c.reported);
        EXPECT_FALSE(gesture.dragging());
    }
}

TEST(MoveGesture, MovesWithoutAPressReportNothing) {
    MoveGesture gesture;
    EXPECT_EQ(gesture.move({500, 500}), std::nullopt);
    gesture.press({0, 0});
    EXPECT_EQ(gesture.move({10, 0}), BoardMove::changed);
    EXPECT_EQ(gesture.release(), BoardMove::ended);
    // The release also forgets the press, so a move of 20 points after it begins nothing, and a
    // second release has no drag to end.
    EXPECT_EQ(gesture.move({20, 0}), std::nullopt);
    EXPECT_EQ(gesture.release(), std::nullopt);
}

TEST(BoardMetrics, BoardWidthsMakeRoomForTheFeetOnlyOnTheBottomAndTopEdges) {
    const struct {
        BoardEdge edge;
        double closed;
        double open;
    } cases[] = {{BoardEdge::bottom, 336, 816},
                 {BoardEdge::top, 336, 816},
                 {BoardEdge::left, 112, 780},
                 {BoardEdge::right, 112, 780}};
    // Open, the bottom and top widths are 816 - 780 = 36 points more than the side ones.
    for (const auto& c : cases) {
        EXPECT_EQ(BoardMetrics::closedFrameWidth(c.edge), c.closed) << c.edge.rawValue();
        EXPECT_EQ(BoardMetrics::openFrameWidth(c.edge), c.open) << c.edge.rawValue();
    }
}

} // namespace
} // namespace lumaro
