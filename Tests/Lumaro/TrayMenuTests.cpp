#include "Lumaro/Tray/TrayMenu.h"
#include "LumaroUI/Look/Contrast.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <gtest/gtest.h>

namespace lumaro {
namespace {

Tone toneOf(QRgb pixel) {
    return {qRed(pixel) / 255.0, qGreen(pixel) / 255.0, qBlue(pixel) / 255.0, 1};
}

// The contrast a person sees in one item's row of the drawn menu: its strongest text pixel against the
// background at the row's left edge.
double drawnContrast(const QImage& image, QRect row) {
    const Tone ground = toneOf(image.pixel(row.left() + 1, row.center().y()));
    double best = 1;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x)
            best = std::max(best, Contrast::ratio(toneOf(image.pixel(x, y)), ground));
    return best;
}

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
        const QImage image = menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(menu.actions().size(), 2);
        for (QAction* action : menu.actions()) {
            const double ratio = drawnContrast(image, menu.actionGeometry(action));
            EXPECT_GE(ratio, 4.5) << action->text().toStdString();
        }
        EXPECT_FALSE(menu.actions().front()->isEnabled()) << "the status line is not a command";
    }
}

// Near the screen's right edge the second level turns left; the third keeps to that side instead of
// covering the menus it came from. Drawn where each menu opened, for a person to look at.
TEST(TrayMenu, SnapshotOfTheThirdLevelNearTheRightEdge) {
    const QString folder = QStringLiteral(LUMARO_SNAPSHOT_DIR) + QStringLiteral("/shell");
    QDir().mkpath(folder);
    const QPalette light = QApplication::palette();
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
        menu.popup(QPoint(screen.right() - menu.sizeHint().width() - 8, screen.top() + 40));
        QApplication::processEvents();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
        QApplication::sendEvent(&menu, &down); // the last item: Recent Moves
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(&menu, &right);
        QApplication::processEvents();
        QMenu* second = menu.actions().back()->menu();
        ASSERT_TRUE(second && second->isVisible());
        QKeyEvent first(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(second, &first);
        QApplication::sendEvent(second, &right);
        QApplication::processEvents();
        QMenu* third = second->actions().front()->menu();
        ASSERT_TRUE(third && third->isVisible());
        EXPECT_LT(second->geometry().center().x(), menu.geometry().left()) << "the second level turns left";
        EXPECT_FALSE(third->geometry().intersects(second->geometry()));
        EXPECT_FALSE(third->geometry().intersects(menu.geometry()));

        QImage image(screen.size(), QImage::Format_RGB32);
        image.fill(QColor(0x5a, 0x6e, 0x82));
        QPainter painter(&image);
        for (QMenu* shown : {&menu, second, third})
            painter.drawPixmap(shown->geometry().topLeft() - screen.topLeft(), shown->grab());
        painter.end();
        EXPECT_TRUE(image.save(folder + QStringLiteral("/tray-third-level-") + QString::fromLatin1(name) +
                               QStringLiteral(".png")));
        menu.close();
    }
    QApplication::setPalette(light);
}

} // namespace
} // namespace lumaro
