#include "Lumaro/Panels/BoardPanel.h"
#include "Lumaro/Panels/PreviewWindow.h"
#include "LumaroUI/Board/BoardView.h"
#include "Support/ModelKit/ModelKit.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace lumaro {
namespace {

// One 1280×800 screen with a 30-pixel desktop panel along its bottom.
struct BoardPanelModel : ::testing::Test {
    test::ModelKit kit;
    AppModel& model = kit.build(test::ModelOptions().alreadyWelcomed());
    QPoint pointer{640, 400};
    std::optional<BoardPanel> panel;

    BoardPanelModel() {
        const ScreenFlip flip{800};
        const ActiveScreen::Layout layout{
            {{flip.toScreen(QRectF(0, 0, 1280, 800)), flip.toScreen(QRectF(0, 0, 1280, 770))}}, 0, flip};
        panel.emplace(model, BoardPanel::Desktop{.layout = [layout] { return layout; },
                                                 .pointer = [this] { return pointer; }});
    }

    std::uint64_t arrive(const std::string& name) {
        const std::string path = test::land(kit.home, "Downloads/" + name);
        test::AppModelTestAccess::settle(model, path);
        kit.time.advance(std::chrono::milliseconds(2700));
        turn();
        return model.boarding().back().id();
    }
    void turn() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    bool press(QWidget& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &event);
        turn();
        return event.isAccepted();
    }
};

TEST_F(BoardPanelModel, EscapeClosesThePreviewThenTheSelectionThenTheBoard) {
    turn();
    EXPECT_FALSE(panel->isVisible()); // nothing waits and the board is closed
    const std::uint64_t id = arrive("report.txt");
    EXPECT_TRUE(panel->isVisible());

    model.setBoardOpen(true);
    turn();
    model.setSelection({id});
    panel->preview(kit.home / "Downloads/report.txt");
    ASSERT_TRUE(panel->isPreviewing());
    ASSERT_TRUE(panel->previewWindow()->isVisible());

    press(*panel, Qt::Key_Escape, Qt::ShiftModifier); // with a modifier the key is not the board's
    EXPECT_TRUE(model.boardOpen());
    EXPECT_FALSE(model.selection().empty());

    press(*panel->previewWindow(), Qt::Key_Escape);
    EXPECT_FALSE(panel->isPreviewing());
    EXPECT_FALSE(panel->previewWindow()->isVisible());
    EXPECT_EQ(model.selection(), std::set<std::uint64_t>{id});

    press(*panel, Qt::Key_Escape);
    EXPECT_TRUE(model.selection().empty());
    EXPECT_TRUE(model.boardOpen());

    press(*panel, Qt::Key_Down);
    EXPECT_EQ(model.focused(), id);

    press(*panel, Qt::Key_Escape);
    EXPECT_FALSE(model.boardOpen());
    EXPECT_TRUE(panel->isVisible()); // the tab stays while the file waits
}

TEST_F(BoardPanelModel, ADragRestsOnTheEdgeNearestTheReleaseAtTheBoardsCentre) {
    arrive("a.pdf");
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->placement().edge, BoardEdge::bottom);

    // Grabbed at the board's centre and let go near the left edge, a quarter of the way down.
    const QRect board =
        panel->view()->boardRect().translated(panel->geometry().topLeft() + panel->view()->pos());
    pointer = board.center();
    panel->move(BoardMove::changed);
    pointer = {20, 200};
    panel->move(BoardMove::changed);
    EXPECT_EQ(panel->placement().edge, BoardEdge::left);
    EXPECT_FALSE(panel->placement().attached);
    panel->move(BoardMove::ended);
    turn();

    const BoardPosition saved = model.settings().boardPosition;
    EXPECT_EQ(saved.edge, BoardEdge::left);
    EXPECT_NEAR(saved.offset, 600.0 / 800.0, 0.02); // y up: 200 pixels below the top
    EXPECT_EQ(panel->placement().edge, BoardEdge::left);
    EXPECT_LE(panel->geometry().left(), 0);

    // A release with no drag under way saves nothing.
    pointer = {1200, 700};
    panel->move(BoardMove::ended);
    EXPECT_EQ(model.settings().boardPosition, saved);
}

} // namespace
} // namespace lumaro
