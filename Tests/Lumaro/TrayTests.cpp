/*
 * Runs the tray and its menu against a real app model, and checks the timed second look at
 * unreadable folders. The tests change the model, refresh the tray and inspect the menu's objects,
 * or open the menu and send it keys. Time comes from the kit's clock and folder access from a
 * replaced open call, so a minute's wait and a locked folder need neither real time nor real
 * permissions. One test builds nested menus directly, to check where the third level opens.
 */
#include "Lumaro/App/AccessRecheck.h"
#include "Lumaro/Tray/Tray.h"
#include "Lumaro/Tray/TrayMenu.h"
#include "Platform/System/Sys.h"
#include "Support/ModelKit/ModelKit.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <cerrno>
#include <gtest/gtest.h>
#include <string>

namespace lumaro {
namespace {

// The tray lives for weeks and rebuilds its menu on every change of the model: each rebuild must
// leave the menu exactly as big as the one before, submenus included.
TEST(Tray, RebuildingTheMenuLeavesNothingBehind) {
    test::ModelKit kit;
    AppModel& model = kit.build(test::ModelOptions().alreadyWelcomed());
    Tray tray(Tray::Setup{.model = model, .clock = kit.time, .shell = {}, .scheme = {}, .menuOpening = {}});
    // findChildren searches all levels, so an object left behind in a submenu is counted too.
    const auto objects = [&] { return tray.menu()->findChildren<QObject*>().size(); };
    const auto submenus = [&] { return tray.menu()->findChildren<QMenu*>().size(); };
    // The baseline is taken after one refresh, so it is compared with later refreshes and not with
    // the menu as first constructed.
    tray.refresh();
    const auto objectsOnce = objects();
    const auto submenusOnce = submenus();
    ASSERT_GE(submenusOnce, 2) << "the pause and watched-folder submenus";
    for (int i = 0; i < 50; ++i) {
        // Alternates between two kinds of pause, so that a refresh has a changed model to show and
        // not the same one 50 times.
        i % 2 == 0 ? model.pauseUntilResumed() : model.pause(std::nullopt);
        tray.refresh();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(submenus(), submenusOnce);
    EXPECT_EQ(objects(), objectsOnce);
}

// Files arriving change the menu's counts on every turn; the items stay and only their titles change.
TEST(Tray, ACountThatChangesLeavesTheMenusItemsInPlace) {
    test::ModelKit kit;
    AppModel& model = kit.build(test::ModelOptions().alreadyWelcomed());
    Tray tray(Tray::Setup{.model = model, .clock = kit.time, .shell = {}, .scheme = {}, .menuOpening = {}});
    // Replaces the waiting files with the given number of them, numbered from 1, and refreshes the
    // tray at once.
    const auto waiting = [&](int count) {
        std::vector<Departure> all;
        for (int i = 1; i <= count; ++i)
            all.push_back(test::waiting(std::uint64_t(i), "f" + std::to_string(i) + ".pdf", {}));
        test::AppModelTestAccess::setDepartures(model, std::move(all));
        tray.refresh();
    };
    waiting(1);
    const QList<QAction*> items = tray.menu()->findChildren<QAction*>();
    // Items created after this point lack the property, so the last loop can tell a kept item from
    // a new one.
    for (QAction* item : items)
        item->setProperty("before", true);
    const QString status = tray.menu()->actions().front()->text();
    waiting(2);
    // Shows that the second refresh really changed the menu; without that, unchanged items would
    // prove nothing.
    EXPECT_NE(tray.menu()->actions().front()->text(), status);
    const QList<QAction*> after = tray.menu()->findChildren<QAction*>();
    EXPECT_EQ(after.size(), items.size());
    for (QAction* item : after)
        EXPECT_TRUE(item->property("before").toBool()) << item->text().toStdString();
}

// The keys the menu shows beside Settings… and Quit Lumaro work while the menu is open.
TEST(Tray, TheKeysShownInTheMenuWorkWhileItIsOpen) {
    test::ModelKit kit;
    AppModel& model = kit.build(test::ModelOptions().alreadyWelcomed());
    std::vector<std::string> calls;
    Tray tray(Tray::Setup{.model = model,
                          .clock = kit.time,
                          .shell = {.openSettings = [&] { calls.push_back("settings"); },
                                    .quit = [&] { calls.push_back("quit"); }},
                          .scheme = {},
                          .menuOpening = {}});
    QMenu& menu = *tray.menu();
    // Each key is paired with the one callback it must reach; comparing the whole list also
    // catches a second call.
    const struct {
        QKeyCombination key;
        const char* call;
    } cases[] = {{Qt::ControlModifier | Qt::Key_Comma, "settings"}, {Qt::ControlModifier | Qt::Key_Q, "quit"}};
    for (const auto& c : cases) {
        calls.clear();
        menu.popup(QPoint(100, 100));
        // The key is sent only once the window is on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        QTest::keyClick(&menu, c.key.key(), c.key.keyboardModifiers());
        QCoreApplication::processEvents();
        EXPECT_EQ(calls, std::vector<std::string>{c.call});
        // A key that fires an item also closes the menu, as a click on it would, so each round
        // opens it again.
        EXPECT_FALSE(menu.isVisible());
    }
    menu.popup(QPoint(100, 100));
    QTest::keyClick(&menu, Qt::Key_X, Qt::ControlModifier);
    QCoreApplication::processEvents();
    // The list still holds the "quit" from the last round, so a size of 1 means that nothing was
    // added.
    EXPECT_TRUE(calls.size() == 1) << "a key no item has does nothing";
    menu.close();
}

// Opened at the right edge of the screen, the second level turns left; the third keeps to the left
// too instead of opening over the menus it came from.
TEST(TrayMenu, TheThirdLevelOpensBesideItsMenuNotOverIt) {
    const MenuEntry undo{.title = QStringLiteral("Undo Move")};
    const MenuEntry file{.kind = MenuEntry::Kind::submenu,
                         .title = QStringLiteral("a-rather-long-file-name.pdf → Documents"),
                         .children = {undo, undo}};
    const MenuEntry recent{.kind = MenuEntry::Kind::submenu, .title = QStringLiteral("Recent Moves"),
                           .children = {file}};
    // The long title makes the first menu wide, so a third level that turned back to the right
    // would land on it.
    const MenuEntry quit{.title = QStringLiteral("Quit Lumaro and everything it is doing right now")};
    QMenu menu;
    renderMenu(menu, {recent, quit}, [](const MenuAction&) {});
    const QRect screen = menu.screen()->availableGeometry();
    // Asks for a point two pixels from the right edge; Qt moves the menu back onto the screen,
    // which leaves no room for a submenu on its right.
    menu.popup(QPoint(screen.right() - 2, screen.top() + 2));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    // The item is highlighted first, because Right opens the submenu of the highlighted item.
    menu.setActiveAction(menu.actions().front());
    QTest::keyClick(&menu, Qt::Key_Right);
    QMenu* second = menu.actions().front()->menu();
    ASSERT_TRUE(second && QTest::qWaitForWindowExposed(second));
    second->setActiveAction(second->actions().front());
    QTest::keyClick(second, Qt::Key_Right);
    QMenu* third = second->actions().front()->menu();
    ASSERT_TRUE(third && QTest::qWaitForWindowExposed(third));
    EXPECT_LT(second->geometry().left(), menu.geometry().left()) << "the second level turned left";
    EXPECT_FALSE(third->geometry().intersects(menu.geometry()));
    EXPECT_FALSE(third->geometry().intersects(second->geometry()));
    menu.close();
}

// A folder that cannot be read, and the moment it can be again: looked at once a minute while any is
// unreadable, and whenever the tray icon is clicked, without any window opening.
TEST(AccessRecheck, LooksAgainEveryMinuteWhileAFolderIsUnreadableAndOnEachClickOfTheIcon) {
    test::ModelKit kit;
    AppModel& model = kit.build(test::ModelOptions().alreadyWelcomed());
    const std::string desktop = kit.home / "Desktop";
    bool locked = true;
    sys::ScopedCalls calls;
    // The original call is copied before it is replaced, so the replacement can pass other paths
    // on to it without calling itself.
    auto open = calls->open;
    calls->open = [&, open](const char* path, int flags, mode_t mode) {
        if (locked && std::string(path) == desktop) {
            // Fails the way the system call does when permission is denied: errno is set and the
            // result is -1.
            errno = EACCES;
            return -1;
        }
        return open(path, flags, mode);
    };
    // The callback is the same access check that the test calls by hand below, so a timed look
    // updates the same list.
    AccessRecheck recheck(model, kit.time, [&] { model.checkAccess(); });
    EXPECT_FALSE(recheck.isWaiting()) << "nothing to look for while every folder can be read";

    model.checkAccess();
    ASSERT_EQ(model.inaccessible(), std::vector<std::string>{desktop});
    EXPECT_TRUE(recheck.isWaiting());
    // Unlocking alone changes nothing; the model learns of it at its next look.
    locked = false;
    // One second short of the interval the folder is still listed, and the last second brings the
    // look that clears it. With nothing left to look for, the waiting ends.
    kit.time.advance(AccessRecheck::interval - std::chrono::seconds(1));
    EXPECT_FALSE(model.inaccessible().empty());
    kit.time.advance(std::chrono::seconds(1));
    EXPECT_TRUE(model.inaccessible().empty());
    EXPECT_FALSE(recheck.isWaiting());
    kit.executor.drain();

    // Locked again for the second half, where the look comes from the icon and the clock stands
    // still.
    locked = true;
    int looks = 0;
    Tray tray(Tray::Setup{.model = model,
                          .clock = kit.time,
                          .shell = {},
                          .scheme = {},
                          .menuOpening = [&] {
                              ++looks;
                              model.checkAccess();
                          }});
    // The icon is a child object of the tray, so the test can find it and send its signal without
    // a real click.
    auto* icon = tray.findChild<QSystemTrayIcon*>();
    ASSERT_NE(icon, nullptr);
    Q_EMIT icon->activated(QSystemTrayIcon::DoubleClick);
    // One activation gives one look, and the folder is listed again without the clock having
    // moved.
    EXPECT_EQ(looks, 1);
    EXPECT_EQ(model.inaccessible(), std::vector<std::string>{desktop});
}

} // namespace
} // namespace lumaro
