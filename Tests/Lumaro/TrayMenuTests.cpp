#include "Lumaro/Tray/TrayMenu.h"
#include "LumaroUI/Look/Contrast.h"

#include <QApplication>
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

} // namespace
} // namespace lumaro
