/*
 * Tests the tray menu by drawing it and by working its items. The contrast tests grab the menu as
 * an image and measure its pixels under a light and a dark palette. The update test runs one menu
 * through render and update and another through render alone, then compares text, state and
 * effect. The last test walks three menu levels by key events, checks that they don't cover each
 * other and saves a picture of them. Tests that change the application's palette put the old one
 * back, because later tests share it.
 */
#include "Lumaro/Tray/TrayMenu.h"
#include "LumaroUI/Look/Contrast.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lumaro {
namespace {

// Scales the channels from 0–255 to 0–1, and sets the tone fully opaque.
Tone toneOf(QRgb pixel) {
    return {qRed(pixel) / 255.0, qGreen(pixel) / 255.0, qBlue(pixel) / 255.0, 1};
}

// The contrast a person sees in one item's row of the drawn menu: its strongest text pixel against the
// background at the row's left edge.
double drawnContrast(const QImage& image, QRect row) {
    // One pixel in from the left edge at mid-height has to be bare background, since every other
    // pixel of the row is measured against it.
    const Tone ground = toneOf(image.pixel(row.left() + 1, row.center().y()));
    // 1 is the ratio of a colour to itself, so a row with no visible text comes out as 1 and fails
    // the 4.5 limit.
    double best = 1;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x)
            best = std::max(best, Contrast::ratio(toneOf(image.pixel(x, y)), ground));
    return best;
}

// The disabled text is deliberately faint: 0x50 grey on the 0x2a window comes to less than 2:1 by
// the WCAG formula. A menu that drew its status line in that colour unchanged would fail the
// contrast tests.
QPalette darkDesktop() {
    QPalette palette(QColor(0x35, 0x35, 0x35), QColor(0x2a, 0x2a, 0x2a));
    palette.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    palette.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    palette.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x50, 0x50, 0x50));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x50, 0x50, 0x50));
    return palette;
}

TEST(TrayMenu, EveryTextReadsAtFourAndAHalfToOneInBothSchemes) {
    const QPalette light = QApplication::palette();
    for (const QPalette& desktop : {light, darkDesktop()}) {
        QMenu menu;
        menu.setPalette(desktop);
        const std::vector<MenuEntry> entries{
            {.kind = MenuEntry::Kind::line, .title = QStringLiteral("Watching · 3 waiting")},
            {.kind = MenuEntry::Kind::item, .title = QStringLiteral("Open Board")},
        };
        renderMenu(menu, entries, [](const MenuAction&) {});
        menu.adjustSize();
        // Format_RGB32 has no transparency, so each pixel read is the colour as drawn.
        const QImage image = menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The loop below would pass without measuring anything if the menu had no items.
        ASSERT_EQ(menu.actions().size(), 2);
        for (QAction* action : menu.actions()) {
            const double ratio = drawnContrast(image, menu.actionGeometry(action));
            EXPECT_GE(ratio, 4.5) << action->text().toStdString();
        }
        EXPECT_FALSE(menu.actions().front()->isEnabled()) << "the status line is not a command";
    }
}

// The desktop turns dark while the menu's items stay as they were: the status line, brought to a
// readable tone for the light desktop, is brought to one for the dark desktop too.
TEST(TrayMenu, TheStatusLineStaysReadableWhenTheDesktopTurnsDarkAndNothingElseChanges) {
    // Kept so that the application can have its own palette back after the menu has been grabbed.
    const QPalette light = QApplication::palette();
    const std::vector<MenuEntry> entries{
        {.kind = MenuEntry::Kind::line, .title = QStringLiteral("Watching · 3 waiting")},
        {.kind = MenuEntry::Kind::item, .title = QStringLiteral("Open Board")},
    };
    QMenu menu;
    renderMenu(menu, entries, [](const MenuAction&) {});
    QApplication::setPalette(darkDesktop());
    QCoreApplication::processEvents(); // the new palette reaches the menu by an event
    // The entries before and after are the same, so no entry gives a reason to touch the items;
    // only the changed palette can lead to a new tone.
    updateMenu(menu, entries, entries, [](const MenuAction&) {});
    menu.adjustSize();
    const QImage image = menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Restored before the checks, so that a failing assertion that leaves the test early doesn't
    // hand the dark palette to the next one.
    QApplication::setPalette(light);
    QCoreApplication::processEvents();
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_GE(drawnContrast(image, menu.actionGeometry(menu.actions().front())), 4.5);
}

// What a person sees of a menu and what each item does, submenus included.
std::vector<std::string> described(const QMenu& menu, std::vector<MenuAction>& chosen) {
    std::vector<std::string> lines;
    for (QAction* item : menu.actions()) {
        // Written before the item is triggered, because triggering a checkable item flips its
        // tick.
        lines.push_back(item->text().toStdString() + (item->isEnabled() ? "" : " (off)") +
                        (item->isCheckable() ? (item->isChecked() ? " [x]" : " [ ]") : "") +
                        (item->isSeparator() ? "---" : "") + " " + item->shortcut().toString().toStdString());
        if (item->menu()) {
            for (const std::string& line : described(*item->menu(), chosen))
                lines.push_back("  " + line);
        } else if (!item->isSeparator() && item->isEnabled()) {
            // The list still holds the choices of earlier items, so only its growth belongs to
            // this one. Growth by one is written as kind and path, anything else as a number,
            // which exposes an item wired twice or not at all.
            const auto count = chosen.size();
            item->trigger();
            lines.push_back(chosen.size() == count + 1
                                ? "  does " + std::to_string(int(chosen.back().kind)) + " " +
                                      chosen.back().path
                                : "  does " + std::to_string(chosen.size() - count) + " things");
        }
    }
    return lines;
}

// A menu brought up to date shows and does exactly what one drawn afresh does, and keeps its items
// while only their titles, keys, ticks or actions change.
TEST(TrayMenu, AnUpdatedMenuIsTheMenuDrawnAfresh) {
    const auto reveal = [](const char* path) {
        return MenuEntry{.title = QStringLiteral("Show in Folder"),
                         .action = {.kind = MenuAction::Kind::revealRecord, .path = path}};
    };
    const auto recent = [&](const char* name, const char* path) {
        return MenuEntry{.kind = MenuEntry::Kind::submenu,
                         .title = QStringLiteral("Recent Moves"),
                         .children = {{.kind = MenuEntry::Kind::submenu,
                                       .title = QString::fromUtf8(name),
                                       .children = {reveal(path)}}}};
    };
    const auto pause = [](bool paused) {
        return MenuEntry{
            .kind = MenuEntry::Kind::check,
            .title = QStringLiteral("Downloads"),
            .checked = paused,
            .action = {.kind = MenuAction::Kind::setFolderPaused, .path = "/d", .paused = !paused}};
    };
    const MenuEntry quit{.title = QStringLiteral("Quit Lumaro"),
                         .shortcut = QKeySequence(QStringLiteral("Ctrl+Q")),
                         .action = {.kind = MenuAction::Kind::quit}};
    const auto status = [](const char* text) {
        return MenuEntry{.kind = MenuEntry::Kind::line, .title = text};
    };
    const std::vector<MenuEntry> first{status("1 waiting"),
                                       recent("a.pdf → Docs", "/a"),
                                       pause(false),
                                       {.kind = MenuEntry::Kind::separator},
                                       quit};
    // The last field says whether the update must reuse the old items. Changes of title, tick, key
    // or action keep them, also two levels down in the submenus; one item more, one less or one of
    // another kind doesn't. The key row builds its entry from kind and title alone, so it loses
    // its action along with its key.
    const struct {
        const char* change;
        std::vector<MenuEntry> then;
        bool kept;
    } cases[] = {
        {"the status line", {status("2 waiting"), first[1], first[2], first[3], first[4]}, true},
        {"a recent move", {first[0], recent("b&c.pdf → Music", "/b"), first[2], first[3], first[4]}, true},
        {"a tick and its action", {first[0], first[1], pause(true), first[3], first[4]}, true},
        {"a key", {first[0], first[1], first[2], first[3], MenuEntry{quit.kind, quit.title}}, true},
        {"nothing", first, true},
        {"an item more", {first[0], first[1], first[2], first[2], first[3], first[4]}, false},
        {"an item less", {first[0], first[2], first[3], first[4]}, false},
        {"a kind", {first[0], first[1], first[2], status("Quit"), first[4]}, false},
    };
    for (const auto& c : cases) {
        std::vector<MenuAction> chosen;
        const auto choose = [&](const MenuAction& action) { chosen.push_back(action); };
        QMenu updated;
        renderMenu(updated, first, choose);
        // Marks the items that exist before the update. An item created later has no such
        // property, which reads as false.
        for (QAction* item : updated.findChildren<QAction*>())
            item->setProperty("before", true);
        updateMenu(updated, first, c.then, choose);
        QMenu fresh;
        renderMenu(fresh, c.then, choose);
        EXPECT_EQ(described(updated, chosen), described(fresh, chosen)) << c.change;
        // Equal counts show that a replaced submenu isn't left behind as a child of the menu.
        EXPECT_EQ(updated.findChildren<QMenu*>().size(), fresh.findChildren<QMenu*>().size()) << c.change;
        // findChildren searches all levels, so the items in the submenus have to carry the mark as
        // well.
        const QList<QAction*> items = updated.findChildren<QAction*>();
        EXPECT_EQ(std::ranges::all_of(items, [](QAction* item) { return item->property("before").toBool(); }),
                  c.kept)
            << c.change;
    }
}

// Near the screen's right edge the second level turns left; the third keeps to that side instead of
// covering the menus it came from. Drawn where each menu opened, for a person to look at.
TEST(TrayMenu, SnapshotOfTheThirdLevelNearTheRightEdge) {
    const QString folder = QStringLiteral(LUMARO_SNAPSHOT_DIR) + QStringLiteral("/shell");
    // Creates missing parent folders too, and succeeds if the folder is already there.
    QDir().mkpath(folder);
    const QPalette light = QApplication::palette();
    // The same walk runs once per palette, and the name ends up in the picture's file name.
    for (const auto& [name, desktop] : {std::pair{"light", light}, std::pair{"dark", darkDesktop()}}) {
        QApplication::setPalette(desktop);
        QMenu menu;
        const MenuEntry undo{.kind = MenuEntry::Kind::item, .title = QStringLiteral("Undo")};
        const MenuEntry show{.kind = MenuEntry::Kind::item, .title = QStringLiteral("Show in Folder")};
        const MenuEntry file{.kind = MenuEntry::Kind::submenu,
                             .title = QStringLiteral("invoice-4471.pdf → Finance"),
                             .children = {undo, show}};
        const std::vector<MenuEntry> entries{
            {.kind = MenuEntry::Kind::line, .title = QStringLiteral("Watching · 3 waiting")},
            {.kind = MenuEntry::Kind::item, .title = QStringLiteral("Open Board")},
            {.kind = MenuEntry::Kind::submenu, .title = QStringLiteral("Recent Moves"), .children = {file}},
        };
        renderMenu(menu, entries, [](const MenuAction&) {});
        const QRect screen = menu.screen()->availableGeometry();
        // Leaves about 8 pixels between the menu and the screen's right edge, too few for a
        // submenu to open there.
        menu.popup(QPoint(screen.right() - menu.sizeHint().width() - 8, screen.top() + 40));
        QApplication::processEvents();
        // With nothing highlighted yet, Up starts from the end of the menu.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
        QApplication::sendEvent(&menu, &down); // the last item: Recent Moves
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(&menu, &right);
        QApplication::processEvents();
        // Back is the Recent Moves entry, the last one in the list above.
        QMenu* second = menu.actions().back()->menu();
        ASSERT_TRUE(second && second->isVisible());
        QKeyEvent first(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(second, &first);
        QApplication::sendEvent(second, &right);
        QApplication::processEvents();
        QMenu* third = second->actions().front()->menu();
        ASSERT_TRUE(third && third->isVisible());
        // Compares the second menu's centre with the first one's left edge, so a small overlap at
        // the border is allowed while a menu lying mostly over the first is not.
        EXPECT_LT(second->geometry().center().x(), menu.geometry().left()) << "the second level turns left";
        EXPECT_FALSE(third->geometry().intersects(second->geometry()));
        EXPECT_FALSE(third->geometry().intersects(menu.geometry()));

        // The picture stands for the screen's available area; taking off that area's top-left
        // corner turns each menu's screen position into one in the picture.
        QImage image(screen.size(), QImage::Format_RGB32);
        image.fill(QColor(0x5a, 0x6e, 0x82));
        QPainter painter(&image);
        for (QMenu* shown : {&menu, second, third})
            painter.drawPixmap(shown->geometry().topLeft() - screen.topLeft(), shown->grab());
        // Painting on the image has to end before it is saved.
        painter.end();
        EXPECT_TRUE(image.save(folder + QStringLiteral("/tray-third-level-") + QString::fromLatin1(name) +
                               QStringLiteral(".png")));
        menu.close();
    }
    // Restored only after both passes, since each pass sets its own palette.
    QApplication::setPalette(light);
}

} // namespace
} // namespace lumaro
