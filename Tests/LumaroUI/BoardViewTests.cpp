/*
 * Checks the board view and its cards against the model behind them, in both directions. Some
 * tests change the model, call refreshNow() and look at the widgets that result; others click,
 * type or send mouse events and look at the model or at callbacks that record what they were
 * given. The footer and body may be rebuilt by a refresh, so widgets are looked up again after it
 * instead of being kept. Where a view is built, its BoardModel is declared first and so outlives
 * it. The snapshot tests at the end also save pictures, with a few checks on widths and on the
 * cards shown.
 */
#include "BoardSamples.h"
#include "LumaroUI/Board/BoardList.h"
#include "LumaroUI/Board/BoardView.h"
#include "LumaroUI/Board/WelcomeCard.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QVariantAnimation>
#include <gtest/gtest.h>

namespace lumaro {
namespace {

// The common setup: the model's own clock and a view that holds still. Tests that need the fade,
// or typing in the search field, set still back to false. The setup keeps only the address of the
// palette, so the palette passed in must outlive every view made from it.
BoardViewSetup setupFor(test::BoardModel& board, BoardEdge edge = BoardEdge::bottom,
                        const Palette& pal = Palette::dark) {
    BoardViewSetup setup;
    setup.edge = edge;
    setup.pal = &pal;
    setup.now = board.now();
    setup.still = true;
    return setup;
}

// Only the last part of each path is named, and a slash at the end doesn't count: “/b/Two/” gives
// “Two”. Three folders are joined by “and” twice, without a comma.
TEST(AccessBanner, NamesEveryFolderJoinedByAnd) {
    const struct {
        std::vector<std::string> folders;
        const char* names;
    } cases[] = {
        {{"/home/you/Desktop"}, "Desktop"},
        {{"/home/you/Downloads", "/home/you/Desktop"}, "Downloads and Desktop"},
        {{"/a/One", "/b/Two/", "/c/Three"}, "One and Two and Three"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AccessBanner::sentence(c.folders),
                  QStringLiteral("Lumaro can't see ") + QString::fromUtf8(c.names) +
                      QStringLiteral(". Check its permissions in your file manager."));
    }
}

TEST(AccessBanner, ShowsTheFirstFoldersParent) {
    test::BoardModel board;
    std::vector<std::string> opened;
    // Takes the effects already in place and replaces only open, so the others stay as the test
    // model set them. The replacement notes the target instead of opening anything.
    Effects effects = board.model().effects();
    effects.open = [&](const std::string& target) { opened.push_back(target); };
    board.model().setEffects(effects);
    board.model().loadPreviewState({.inaccessible = std::vector<std::string>{"/home/you/Desktop", "/srv/x"}});
    AccessBanner banner(board.model(), Palette::dark);
    // Two folders can't be seen, but only the first counts: /home/you/Desktop leads to its parent
    // /home/you, and /srv/x is not opened.
    banner.showInFileManager();
    EXPECT_EQ(opened, std::vector<std::string>{"/home/you"});
}

// Compares the texts of all labels in the card, at any depth and in the order they are found. A
// changed word, an extra label or a different order fails it; the step numbers are labels of their
// own and so belong to the list.
TEST(WelcomeCard, SaysWhatTheDesktopVersionSaysAndNothingMore) {
    test::BoardModel board;
    board.model().loadPreviewState({.welcomed = false});
    WelcomeCard card(board.model(), Palette::dark);
    QStringList texts;
    for (const QLabel* label : card.findChildren<QLabel*>()) {
        texts << label->text();
    }
    const QStringList expected = {
        QStringLiteral("Move a file once. Lumaro remembers where that kind of file goes."),
        QStringLiteral("1"),
        QStringLiteral("New downloads get a small tag in the corner saying where they belong. One click moves them."),
        QStringLiteral("2"),
        QStringLiteral("Move a file yourself, or pick a folder from its tag, and Lumaro learns that route. Every "
                       "route asks first."),
        QStringLiteral("3"),
        QStringLiteral("Nothing is ever deleted or overwritten, and every move can be undone. Lumaro runs "
                       "entirely on this computer."),
        QStringLiteral("Lumaro lives in the system tray. Press Ctrl+Alt+Space to open this board any time."),
    };
    EXPECT_EQ(texts, expected);
}

// countWord and countColor are asked directly, with no view built. An empty board and a paused one
// share the quiet meta colour.
TEST(BoardView, CountWordFollowsTheModel) {
    test::BoardModel board;
    EXPECT_EQ(BoardView::countWord(board.model()), QStringLiteral("ALL CLEAR"));
    EXPECT_EQ(BoardView::countColor(board.model(), Palette::dark), Palette::dark.meta());
    board.setDepartures(test::sampleDepartures(board));
    const QString word = BoardView::countWord(board.model());
    // Which of the three words comes up depends on the sample files, so any of them will do; this
    // keeps the test valid when the samples change.
    EXPECT_TRUE(word.endsWith(QStringLiteral(" FAILED")) || word == QStringLiteral("MOVING") ||
                word.endsWith(QStringLiteral(" WAITING")))
        << word.toStdString();
    // The files are still on the board, yet the pause outranks whatever word they gave before.
    board.model().pauseUntilResumed();
    EXPECT_EQ(BoardView::countWord(board.model()), QStringLiteral("PAUSED"));
    EXPECT_EQ(BoardView::countColor(board.model(), Palette::dark), Palette::dark.meta());
}

// A clash also carries a failure text, so the text alone must not make a file count as failed.
// With the clash set, the file counts as waiting and the alert colour stays away.
TEST(BoardView, AClashIsAQuestionNotAFailure) {
    test::BoardModel board;
    Departure asked = test::waiting(1, "a.pdf", test::proposal("Invoices"));
    asked.failure = "“a.pdf” is already in Invoices. Keep both, or leave this one in Downloads?";
    asked.clash = Departure::Clash{};
    board.setDepartures({asked});
    EXPECT_EQ(board.model().failedCount(), 0);
    EXPECT_FALSE(board.model().needsAttention());
    EXPECT_EQ(BoardView::countWord(board.model()), QStringLiteral("1 WAITING"));
    EXPECT_NE(BoardView::countColor(board.model(), Palette::dark), Palette::dark.alert());
    // A failure beside it still counts.
    Departure failed = test::waiting(2, "b.pdf", test::proposal("Invoices"));
    failed.failure = "The disk is full.";
    // Now two files carry a failure text but only the one without a clash is counted, so the word
    // is “1 FAILED” and takes precedence over the one waiting.
    board.setDepartures({asked, failed});
    EXPECT_EQ(board.model().failedCount(), 1);
    EXPECT_EQ(BoardView::countWord(board.model()), QStringLiteral("1 FAILED"));
}

// Screen readers get the button's accessible name, which leaves out the “(Esc)” of the tooltip.
// Both texts depend on the selection, so they are read again after it changes.
TEST(BoardView, CloseButtonAndTabsSpeakToScreenReaders) {
    test::BoardModel board;
    board.setDepartures(test::sampleDepartures(board));
    board.model().setBoardOpen(true);
    BoardView view(board.model(), setupFor(board), BoardCommands{});
    view.show();
    view.refreshNow();
    ASSERT_NE(view.closeButton(), nullptr);
    EXPECT_EQ(view.closeButton()->toolTip(), QStringLiteral("Close (Esc)"));
    EXPECT_EQ(view.closeButton()->accessibleName(), QStringLiteral("Close board"));
    QStringList tabs;
    for (QAbstractButton* button : view.footer()->findChildren<QAbstractButton*>()) {
        // Tabs are told from the footer's other buttons by the role they report, as a screen
        // reader would do it. The interface belongs to Qt and must not be deleted here; it can be
        // null, so that is checked before the role.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
        if (!iface || iface->role() != QAccessible::PageTab) continue;
        tabs << iface->text(QAccessible::Name) + (iface->state().selected ? QStringLiteral(" (selected)") : QString());
    }
    EXPECT_EQ(tabs, (QStringList{"Departures (selected)", "Departed", "Routes"}));
    // front() needs at least one boarding file, which the sample departures supply.
    board.model().setSelection({board.model().boarding().front().id()});
    view.refreshNow();
    EXPECT_EQ(view.closeButton()->toolTip(), QStringLiteral("Clear selection (Esc)"));
    EXPECT_EQ(view.closeButton()->accessibleName(), QStringLiteral("Clear selection"));
}

// The view must not be still here, or the two runs could not be told apart by reduceMotion alone.
// With reduced motion no opacity effect is put on the notice at all, so the rest of the loop has
// nothing to look at and is skipped.
TEST(BoardView, ANewNoticeFadesInUnlessMotionIsReduced) {
    for (const bool reduce : {false, true}) {
        test::BoardModel board;
        board.setDepartures(test::sampleDepartures(board));
        board.model().setBoardOpen(true);
        BoardViewSetup setup = setupFor(board);
        setup.still = false;
        setup.reduceMotion = reduce;
        BoardView view(board.model(), setup, BoardCommands{});
        view.show();
        board.model().say("Moved 3 files to Documents.");
        view.refreshNow();
        auto* stack = view.footer()->findChild<QWidget*>(QStringLiteral("noticeStack"));
        ASSERT_NE(stack, nullptr) << reduce;
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(stack->graphicsEffect());
        if (reduce) {
            EXPECT_EQ(fade, nullptr) << "with reduced motion the notice is there at once";
            continue;
        }
        ASSERT_NE(fade, nullptr);
        // Read straight after the refresh, while the fade has hardly begun.
        EXPECT_LT(fade->opacity(), 0.5);
        auto* in = fade->findChild<QVariantAnimation*>();
        ASSERT_NE(in, nullptr);
        // Jumps to the end of the animation instead of waiting for it, so the result doesn't
        // depend on how fast the machine is.
        in->setCurrentTime(in->duration());
        EXPECT_DOUBLE_EQ(fade->opacity(), 1.0);
        // The same notice on a rebuilt footer does not fade in again.
        board.model().setSelection({board.model().boarding().front().id()});
        view.refreshNow();
        board.model().setSelection({});
        view.refreshNow();
        stack = view.footer()->findChild<QWidget*>(QStringLiteral("noticeStack"));
        ASSERT_NE(stack, nullptr);
        EXPECT_EQ(stack->graphicsEffect(), nullptr);
    }
}

// The same cancel() does one thing at a time: with a selection it clears that and leaves the board
// open, and only a call without a selection closes the board. The footer's object name shows which
// of the two states the view is in.
TEST(BoardView, CloseClearsTheSelectionFirst) {
    test::BoardModel board;
    board.setDepartures(test::sampleDepartures(board));
    board.model().setBoardOpen(true);
    BoardView view(board.model(), setupFor(board), BoardCommands{});
    view.show();
    board.model().setSelection({board.model().boarding().front().id()});
    view.refreshNow();
    // Makes sure the view has taken in the selection; otherwise the first cancel() would not be
    // tried in the state this test is about.
    ASSERT_EQ(view.footer()->objectName(), QStringLiteral("selectionBar"));
    view.cancel();
    EXPECT_TRUE(board.model().selection().empty());
    EXPECT_TRUE(board.model().boardOpen());
    view.refreshNow();
    EXPECT_EQ(view.footer()->objectName(), QStringLiteral("tabBar"));
    view.cancel();
    EXPECT_FALSE(board.model().boardOpen());
}

// The history's search field keeps Escape: the first empties the search, the next closes the board
// as Escape does everywhere else on it; and the board opens again on the whole history.
TEST(BoardView, EscapeInTheSearchEmptiesItThenClosesAndClosingForgetsIt) {
    // The view isn't still here, and its window is activated and the editor focused, so the keys
    // meet the field much as they would in use.
    test::BoardModel board;
    board.setHistory(test::sampleHistory(board));
    board.model().setBoardOpen(true);
    board.model().setTab(AppModel::Tab::departed);
    BoardViewSetup setup = setupFor(board);
    setup.still = false;
    BoardView view(board.model(), setup, BoardCommands{});
    view.show();
    view.activateWindow();
    QApplication::processEvents();
    ASSERT_NE(view.searchField(), nullptr);
    QLineEdit* editor = view.searchField()->editor();
    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("zebra"));
    // Typing reaches the model at once; no refresh is needed in between.
    EXPECT_EQ(board.model().search(), "zebra");

    // The field still has text, so this Escape is spent on emptying the field and the model's
    // search together.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(board.model().search(), "");
    EXPECT_EQ(editor->text(), QString());
    EXPECT_TRUE(board.model().boardOpen());

    // The field is empty now, so the same key closes the board.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(board.model().boardOpen());

    // The second half sets the search through the model rather than the keyboard. The view is
    // refreshed once with the board open and once after it closes, so that it sees the change from
    // open to closed; after that refresh the search is gone.
    board.model().setSearch("zebra");
    board.model().setBoardOpen(true);
    view.refreshNow();
    board.model().setBoardOpen(false);
    view.refreshNow();
    EXPECT_EQ(board.model().search(), "") << "closing the board ends its search";
    board.model().setBoardOpen(true);
    view.refreshNow();
    // The field is asked for again after the board has been closed and opened; the editor used
    // above may belong to an earlier one.
    ASSERT_NE(view.searchField(), nullptr);
    EXPECT_EQ(view.searchField()->text(), QString());
}

// The undo command here only records its target and changes nothing in the model. That the button
// disappears is therefore the work of the click itself, not a result of files having been moved
// back.
TEST(BoardView, NoticeUndoGoesAwayAndTheTextStays) {
    test::BoardModel board;
    board.model().setBoardOpen(true);
    std::vector<UndoTarget> undone;
    BoardCommands commands;
    commands.undo = [&](const UndoTarget& target) { undone.push_back(target); };
    BoardView view(board.model(), setupFor(board), commands);
    const Uuid batch = Uuid::random();
    board.model().say("Moved 3 files", UndoTarget::batch(batch));
    view.refreshNow();
    auto* undo = view.footer()->findChild<QAbstractButton*>(QStringLiteral("undo"));
    ASSERT_NE(undo, nullptr);
    undo->click();
    view.refreshNow();
    EXPECT_EQ(undone, std::vector<UndoTarget>{UndoTarget::batch(batch)});
    EXPECT_EQ(view.footer()->findChild<QAbstractButton*>(QStringLiteral("undo")), nullptr);
    auto* notice = view.footer()->findChild<QLabel*>(QStringLiteral("notice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), QStringLiteral("Moved 3 files"));
    // Notices can contain file names, and as plain text a name with angle brackets is shown as it
    // is instead of being read as markup.
    EXPECT_EQ(notice->textFormat(), Qt::PlainText);
}

// The tab tells a drag from a click by how far the pointer moves between press and release. A drag
// is reported through onMove and must not open the board when it ends; a press and release on the
// same spot opens it.
TEST(BoardView, DragsOfTheTabAreReportedAndClicksOpen) {
    test::BoardModel board;
    board.setDepartures(test::sampleDepartures(board));
    std::vector<BoardMove> moves;
    BoardViewSetup setup = setupFor(board);
    setup.onMove = [&](BoardMove move) { moves.push_back(move); };
    BoardView view(board.model(), setup, BoardCommands{});
    view.show();
    QWidget* tab = view.tab();
    ASSERT_NE(tab, nullptr);
    const QPoint at = tab->rect().center();
    // Qt wants two things in a mouse event: the button that caused it and the buttons held down
    // afterwards. So a move has no causing button but the left one held, and a release has the
    // left one as its cause and none held. sendEvent returns only when the tab has handled the
    // event, so the results can be read right after.
    auto send = [tab](QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(local), QPointF(tab->mapToGlobal(local)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(tab, &event);
    };
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    // One point across and one up is a distance of about 1.4, so nothing is reported. The next
    // move, 20 and 30 points from the press, gives the one “changed”, and the release gives
    // “ended”.
    send(QEvent::MouseMove, at + QPoint(1, -1), Qt::NoButton, Qt::LeftButton); // under the 3-point start
    send(QEvent::MouseMove, at + QPoint(20, -30), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at + QPoint(20, -30), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(moves, (std::vector<BoardMove>{BoardMove::changed, BoardMove::ended}));
    EXPECT_FALSE(board.model().boardOpen());
    // A fresh press after the drag: the earlier distance must not carry over, or this click would
    // not open the board.
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(board.model().boardOpen());
}

// Pictures for a person to look at, written into the build tree; never compared pixel by pixel.
void snapshot(BoardView& view, const Palette& pal, const QString& name) {
    view.show();
    view.refreshNow();
    QApplication::processEvents();
    view.adjustSize();
    QApplication::processEvents();
    constexpr double ratio = 2;
    QImage image(QSize(int(view.width() * ratio), int(view.height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A desktop-grey backdrop so the shadow and the outline show.
    image.fill(pal.surface().lightness() > 128 ? QColor(200, 203, 208) : QColor(60, 62, 68));
    QPainter painter(&image);
    // The window background is painted as well, over the grey filled in above.
    view.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter.end();
    const QString folder = QStringLiteral(LUMARO_SNAPSHOT_DIR) + QStringLiteral("/board-view");
    QDir().mkpath(folder);
    ASSERT_TRUE(image.save(folder + u'/' + name + QStringLiteral(".png")));
}

// The same names appear in the list snapshots; the unnamed namespace around each set keeps them
// apart when both are linked into one program.
struct Scheme {
    const char* name;
    const Palette* pal;
};
const Scheme schemes[] = {{"dark", &Palette::dark}, {"light", &Palette::light}};

// The board is never opened here, so the view shows just its tab.
TEST(BoardViewSnapshots, ClosedTabs) {
    for (const Scheme& scheme : schemes) {
        for (const BoardEdge edge : {BoardEdge::bottom, BoardEdge::left}) {
            test::BoardModel board;
            board.setDepartures(test::sampleDepartures(board));
            BoardView view(board.model(), setupFor(board, edge, *scheme.pal), BoardCommands{});
            snapshot(view, *scheme.pal,
                     QStringLiteral("tab-%1-%2")
                         .arg(QString::fromLatin1(edge.rawValue()), QString::fromLatin1(scheme.name)));
            // On the left edge the width is 112 + 44 = 156. At the bottom it is 336 + 88 = 424,
            // where the 44 is added twice.
            EXPECT_EQ(view.width(), edge.isSide() ? 112 + 44 : 336 + 88);
        }
    }
}

TEST(BoardViewSnapshots, OpenBoardOnEveryTab) {
    for (const Scheme& scheme : schemes) {
        for (const AppModel::Tab tab : AppModel::allTabs) {
            test::BoardModel board;
            board.setDepartures(test::sampleDepartures(board));
            board.setHistory(test::sampleHistory(board));
            board.setRoutes(test::sampleRoutes(board));
            board.model().setBoardOpen(true);
            board.model().setTab(tab);
            // Only the Departed pictures carry a notice with an undo, so the set shows the footer
            // both with and without one.
            if (tab == AppModel::Tab::departed) {
                board.model().say("Moved “Invoice 4471.pdf” to Documents",
                                  UndoTarget::record(Uuid::random()));
            }
            BoardView view(board.model(), setupFor(board, BoardEdge::bottom, *scheme.pal), BoardCommands{});
            snapshot(
                view, *scheme.pal,
                QStringLiteral("open-%1-%2")
                    .arg(QString::fromLatin1(AppModel::rawValue(tab)), QString::fromLatin1(scheme.name)));
            // The open board is 816 + 88 = 904 wide whichever tab is chosen, so changing tabs must
            // not change its width.
            EXPECT_EQ(view.width(), 816 + 88);
        }
        // A new model for the picture with a selection, so that no notice or tab is left over from
        // the loop. The first and the last boarding file are selected.
        test::BoardModel board;
        board.setDepartures(test::sampleDepartures(board));
        board.model().setBoardOpen(true);
        board.model().setSelection(
            {board.model().boarding().front().id(), board.model().boarding().back().id()});
        BoardView view(board.model(), setupFor(board, BoardEdge::bottom, *scheme.pal), BoardCommands{});
        snapshot(view, *scheme.pal, QStringLiteral("open-selection-") + QString::fromLatin1(scheme.name));
    }
}

TEST(BoardViewSnapshots, WelcomeAndAccessBanner) {
    // The inner block ends the first view and its model before the second pair, which uses the
    // same names, is made.
    for (const Scheme& scheme : schemes) {
        {
            test::BoardModel board;
            board.model().loadPreviewState({.welcomed = false});
            board.model().setBoardOpen(true);
            BoardView view(board.model(), setupFor(board, BoardEdge::bottom, *scheme.pal), BoardCommands{});
            snapshot(view, *scheme.pal, QStringLiteral("welcome-") + QString::fromLatin1(scheme.name));
            // The card can only be looked for after snapshot(), whose refresh brings the view in
            // line with the model. No alert was raised, so no alert banner may be there beside it.
            auto* card = view.body()->findChild<WelcomeCard*>();
            ASSERT_NE(card, nullptr);
            EXPECT_EQ(view.body()->findChild<AlertBanner*>(), nullptr);
            EXPECT_TRUE(card->startButton()->bindsReturn());
            // One click both records the welcome as done and keeps the board open, so the user
            // goes on to the lists and not to a closed tab.
            card->startButton()->click();
            EXPECT_TRUE(board.model().state().welcomed);
            EXPECT_TRUE(board.model().keepBoardOpen());
        }
        test::BoardModel board;
        board.setDepartures(test::sampleDepartures(board));
        board.model().loadPreviewState(
            {.inaccessible = std::vector<std::string>{"/home/you/Downloads", "/home/you/Desktop"}});
        board.model().setBoardOpen(true);
        BoardView view(board.model(), setupFor(board, BoardEdge::bottom, *scheme.pal), BoardCommands{});
        snapshot(view, *scheme.pal, QStringLiteral("banner-") + QString::fromLatin1(scheme.name));
    }
}

// A problem with Lumaro's own data shows over the welcome card and over the lists alike, and stays
// until dismissed.
TEST(BoardViewSnapshots, AlertOverTheWelcomeAndTheLists) {
    // The alert consists of two strings, a title and a text; the banner's text() is compared with
    // the second.
    const AppModel::Alert alert{
        "Saved Routes Set Aside",
        "Lumaro couldn't read its saved routes: it is a folder. It set the file aside as "
        "\u201Cstate-unreadable-1766016000.json\u201D and started fresh."};
    for (const Scheme& scheme : schemes) {
        // Both schemes with and without the welcome make four pictures. Files are added only for
        // the lists, and the welcome card has to be there exactly when welcomed is false.
        for (const bool welcomed : {false, true}) {
            test::BoardModel board;
            if (welcomed) board.setDepartures(test::sampleDepartures(board));
            board.model().loadPreviewState({.welcomed = welcomed});
            board.model().alert(alert);
            board.model().setBoardOpen(true);
            BoardView view(board.model(), setupFor(board, BoardEdge::bottom, *scheme.pal), BoardCommands{});
            snapshot(view, *scheme.pal,
                     QStringLiteral("alert-") +
                         (welcomed ? QStringLiteral("lists-") : QStringLiteral("welcome-")) +
                         QString::fromLatin1(scheme.name));
            auto* banner = view.body()->findChild<AlertBanner*>();
            ASSERT_NE(banner, nullptr);
            EXPECT_EQ(banner->text(), QString::fromUtf8(alert.text));
            EXPECT_EQ(view.body()->findChild<WelcomeCard*>() != nullptr, !welcomed);
            // Dismissing takes the alert out of the model, and the refresh then takes the banner
            // out of the view. The banner is searched for anew, since the old pointer must not be
            // used after the refresh.
            banner->dismiss();
            view.refreshNow();
            EXPECT_TRUE(board.model().alerts().empty());
            EXPECT_EQ(view.body()->findChild<AlertBanner*>(), nullptr);
        }
    }
}

} // namespace
} // namespace lumaro
