#include "Lumaro/Menu/AppKeys.h"
#include "Lumaro/Panels/BoardPanel.h"
#include "Lumaro/Panels/PreviewWindow.h"
#include "LumaroUI/Board/BoardList.h"
#include "LumaroUI/Board/BoardView.h"
#include "Support/ModelKit/ModelKit.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QWindow>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace lumaro {
namespace {

// One 1280×800 screen with a 30-pixel desktop panel along its bottom.
struct BoardPanelModel : ::testing::Test {
    test::ModelKit kit;
    AppModel& model = kit.build(test::ModelOptions().alreadyWelcomed());
    QPoint pointer{640, 400};
    std::optional<BoardPanel> panel;

    // The window that had the keyboard before the board, and where the board handed it back.
    std::optional<std::uint32_t> keyboardIn = 77;
    std::vector<std::uint32_t> handedTo;

    BoardPanelModel() {
        const ScreenFlip flip{800};
        const ActiveScreen::Layout layout{
            {{flip.toScreen(QRectF(0, 0, 1280, 800)), flip.toScreen(QRectF(0, 0, 1280, 770))}}, 0, flip};
        panel.emplace(
            model, BoardPanel::Desktop{
                       .layout = [layout] { return layout; },
                       .pointer = [this] { return pointer; },
                       .keyboardWindow = [this] { return keyboardIn; },
                       .giveKeyboard = [this](std::uint32_t window, QWidget&) { handedTo.push_back(window); },
                   });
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

// Where no tray shows, the tab is the way to the menu: it stays up with nothing waiting.
TEST_F(BoardPanelModel, WithoutATrayTheTabStaysWithNothingWaiting) {
    turn();
    EXPECT_FALSE(panel->isVisible()) << "with a tray, nothing waiting shows no tab";
    QMenu trayMenu;
    panel->setTabMenu(&trayMenu);
    turn();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(model.boardOpen());
}

// Opened and closed with nothing waiting (as after the welcome), the board comes back as its tab when
// the next file waits: the window is the tab's size and the tab shows.
TEST_F(BoardPanelModel, TheTabComesBackAfterTheBoardClosedWithNothingWaiting) {
    model.setBoardOpen(true);
    turn();
    ASSERT_TRUE(panel->isVisible());
    const QSize open = panel->size();
    model.setBoardOpen(false);
    turn();
    EXPECT_FALSE(panel->isVisible());

    arrive("a.txt");
    ASSERT_TRUE(panel->isVisible());
    QWidget* tab = panel->view()->tab();
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->isVisible());
    EXPECT_LT(panel->height(), open.height() / 2) << "the window is the tab's, not the open board's";
    EXPECT_EQ(panel->view()->size(), panel->view()->sizeHint());
    const QRect board = panel->view()->boardRect();
    EXPECT_TRUE(board.contains(tab->geometry())) << "the tab lies inside the drawn board";
    EXPECT_TRUE(panel->rect().contains(board.translated(panel->view()->pos())));
}

// A window manager may place the open board other than asked, or its configure may arrive after the
// board was raised: the frame it reports follows, and what keeps clear of the board hears of it.
TEST_F(BoardPanelModel, WhatKeepsClearOfTheOpenBoardHearsWhenItsWindowMoves) {
    int heard = 0;
    std::optional<QRect> frameHeard;
    QObject::connect(&*panel, &BoardPanel::frameChanged, [&] {
        ++heard;
        frameHeard = panel->openBoardFrame();
    });
    model.setBoardOpen(true);
    turn();
    const std::optional<QRect> before = panel->openBoardFrame();
    ASSERT_TRUE(before);
    heard = 0;
    panel->QWidget::move(panel->pos() + QPoint(0, -40));
    EXPECT_GE(heard, 1);
    EXPECT_EQ(frameHeard, before->translated(0, -40));

    model.setBoardOpen(false);
    turn();
    heard = 0;
    panel->QWidget::move(panel->pos() + QPoint(0, 10));
    turn();
    EXPECT_EQ(heard, 0) << "a closed board keeps nothing away";
}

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
    (void)test::savedSinceLastLook(model, kit.home);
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
    EXPECT_TRUE(test::savedSinceLastLook(model, kit.home));
    EXPECT_EQ(panel->placement().edge, BoardEdge::left);
    EXPECT_LE(panel->geometry().left(), 0);

    // A release with no drag under way saves nothing.
    pointer = {1200, 700};
    panel->move(BoardMove::ended);
    EXPECT_EQ(model.settings().boardPosition, saved);
    EXPECT_FALSE(test::savedSinceLastLook(model, kit.home));
}

TEST_F(BoardPanelModel, OnlyUnmodifiedBoardKeysReachTheModel) {
    arrive("a.txt");
    arrive("b.txt");
    model.setBoardOpen(true);
    turn();
    ASSERT_FALSE(model.focused());
    // The keypad's flag is no modifier: its arrows are the board's too.
    for (const Qt::KeyboardModifier modifier :
         {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier}) {
        press(*panel, Qt::Key_Down, modifier);
        EXPECT_FALSE(model.focused()) << "modifier " << modifier;
    }
    press(*panel, Qt::Key_Down, Qt::KeypadModifier);
    EXPECT_TRUE(model.focused());

    // A held Space on a focused file is swallowed, not forwarded again and again.
    QWidget* target = panel->focusWidget() ? panel->focusWidget() : panel.operator->();
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(target, &held);
    EXPECT_TRUE(held.isAccepted());
    EXPECT_FALSE(panel->isPreviewing());
}

// Keys typed through the window system's path meet the footer's Return binding before the board's key
// handling: once a file has the focus, Return is that file's alone.
TEST_F(BoardPanelModel, DownThenReturnMovesTheFocusedFileOnly) {
    test::AppModelTestAccess::editState(
        model, [&](LumaroState& s) { s.routes.push_back(test::extRoute("pdf", kit.home / "Documents")); });
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"})
        arrive(name);
    model.setBoardOpen(true);
    turn();
    ASSERT_EQ(QApplication::activeWindow(), &*panel);
    ASSERT_EQ(model.movableCount(), 3);
    auto* moveAll = panel->view()->footer()->findChild<PrimaryButton*>(QStringLiteral("moveAll"));
    ASSERT_NE(moveAll, nullptr);
    EXPECT_TRUE(moveAll->bindsReturn()) << "nothing focused: Return is Move All's";

    const auto type = [&](Qt::Key key) {
        QTest::keyClick(panel->focusWidget() ? panel->focusWidget() : &*panel, key);
    };
    type(Qt::Key_Down);
    turn();
    ASSERT_TRUE(model.focusedDeparture());
    const std::string focused = model.focusedDeparture()->facts.name();
    type(Qt::Key_Return);
    turn();
    kit.executor.drain();
    turn();
    EXPECT_EQ(model.boardingCount(), 2);
    int moved = 0;
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"})
        moved += QFile::exists(QString::fromStdString(kit.home / (std::string("Documents/") + name))) ? 1 : 0;
    EXPECT_EQ(moved, 1);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(kit.home / ("Documents/" + focused))));
}

// The tray menu's Ctrl+, and Ctrl+Q work in the open board too, also from its search field.
TEST_F(BoardPanelModel, SettingsAndQuitKeysWorkInTheBoard) {
    std::vector<std::string> calls;
    AppKeys::addTo(*panel, [&] { calls.push_back("settings"); }, [&] { calls.push_back("quit"); });
    model.setBoardOpen(true);
    turn();
    ASSERT_EQ(QApplication::activeWindow(), &*panel);
    QTest::keyClick(&*panel, Qt::Key_Comma, Qt::ControlModifier);
    model.setTab(AppModel::Tab::departed);
    turn();
    ASSERT_NE(panel->view()->searchField(), nullptr);
    panel->view()->searchField()->editor()->setFocus();
    QTest::keyClick(panel->view()->searchField()->editor(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(calls, (std::vector<std::string>{"settings", "quit"}));
}

// Only the open board takes the keyboard; closed while it still has it, the board hands it back to
// the window that had it before it opened.
TEST_F(BoardPanelModel, ClosingHandsTheKeyboardBackToWhereItCameFrom) {
    arrive("a.txt");
    ASSERT_TRUE(panel->windowHandle());
    EXPECT_TRUE(panel->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus)); // the tab
    model.setBoardOpen(true);
    turn();
    EXPECT_FALSE(panel->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    ASSERT_EQ(QApplication::activeWindow(), &*panel);
    EXPECT_TRUE(handedTo.empty());
    model.setBoardOpen(false);
    turn();
    EXPECT_EQ(handedTo, std::vector<std::uint32_t>{77});
    EXPECT_TRUE(panel->isVisible()); // the tab stays while the file waits
    EXPECT_TRUE(panel->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));

    // Closed again without a new opening: nothing more to hand back.
    panel->refresh();
    EXPECT_EQ(handedTo, std::vector<std::uint32_t>{77});
}

// What cannot be shown (a FIFO, a picture whose header claims too many pixels) never blocks the board:
// the FIFO opens no preview and closes one that shows, the picture is shown by its facts.
TEST_F(BoardPanelModel, PreviewRefusesWhatItCannotShowWithoutWaiting) {
    arrive("a.txt");
    model.setBoardOpen(true);
    turn();
    const std::string fifo = kit.home / "Downloads/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const auto started = std::chrono::steady_clock::now();
    panel->preview(fifo);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_FALSE(panel->isPreviewing());
    EXPECT_FALSE(panel->previewWindow() && panel->previewWindow()->isVisible());

    // A bitmap header announcing 60000 × 60000 pixels, and none after it.
    QByteArray bmp("BM");
    const auto le = [&bmp](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp.append(char((v >> (8 * i)) & 0xFF));
    };
    for (const auto& [value, bytes] : std::initializer_list<std::pair<std::uint32_t, int>>{{54, 4},
                                                                                           {0, 4},
                                                                                           {54, 4},
                                                                                           {40, 4},
                                                                                           {60000, 4},
                                                                                           {60000, 4},
                                                                                           {1, 2},
                                                                                           {24, 2},
                                                                                           {0, 4},
                                                                                           {0, 4},
                                                                                           {0, 4},
                                                                                           {0, 4},
                                                                                           {0, 4},
                                                                                           {0, 4}})
        le(value, bytes);
    const std::string huge = kit.home / "Downloads/huge.bmp";
    QFile file(QString::fromStdString(huge));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bmp);
    file.close();
    panel->preview(huge);
    EXPECT_TRUE(panel->isPreviewing());
    ASSERT_TRUE(panel->previewWindow());
    EXPECT_TRUE(panel->previewWindow()->isVisible());
    EXPECT_LE(panel->previewWindow()->width(), PreviewWindow::maxWidth);
    EXPECT_TRUE(model.boardOpen());

    panel->preview(fifo);
    EXPECT_FALSE(panel->isPreviewing());
    EXPECT_FALSE(panel->previewWindow()->isVisible());
    EXPECT_TRUE(model.boardOpen());
}

} // namespace
} // namespace lumaro
