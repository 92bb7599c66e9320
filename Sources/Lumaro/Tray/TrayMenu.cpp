#include "Lumaro/Tray/TrayMenu.h"

#include "LumaroUI/Look/Contrast.h"
#include "LumaroUI/Look/ShownText.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QScreen>
#include <algorithm>
#include <array>

namespace lumaro {
namespace {

Tone toneOf(const QColor& color) {
    return {color.redF(), color.greenF(), color.blueF(), 1};
}

// The status lines are disabled items, and styles draw disabled text faintly (about 2:1 in the
// default light palette). They stay dimmer than the items but are moved towards the text colour until
// they read at 4.5:1 on every background a style lays under a menu item.
void keepLinesReadable(QMenu& menu) {
    QPalette palette = menu.palette();
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    const QColor faint = palette.color(QPalette::Disabled, QPalette::Text);
    const Tone grounds[] = {toneOf(palette.color(QPalette::Active, QPalette::Window)),
                            toneOf(palette.color(QPalette::Active, QPalette::Base))};
    const auto worst = [&](const QColor& color) {
        double ratio = 21;
        for (const Tone& ground : grounds) ratio = std::min(ratio, Contrast::ratio(toneOf(color), ground));
        return ratio;
    };
    QColor readable = faint;
    for (int step = 1; step <= 20 && worst(readable) < 4.5; ++step) {
        const double t = step / 20.0;
        readable = QColor::fromRgbF(float(faint.redF() + (text.redF() - faint.redF()) * t),
                                    float(faint.greenF() + (text.greenF() - faint.greenF()) * t),
                                    float(faint.blueF() + (text.blueF() - faint.blueF()) * t));
    }
    // Setting a palette, even the same one, tells every submenu.
    if (std::ranges::all_of(std::array{QPalette::Text, QPalette::WindowText, QPalette::ButtonText},
                            [&](auto role) {
                                return palette.isBrushSet(QPalette::Disabled, role) &&
                                       palette.color(QPalette::Disabled, role) == readable;
                            }))
        return;
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, readable);
    menu.setPalette(palette);
}


// Qt opens a submenu to the right of its menu whenever it fits there. Near the right edge of the
// screen the second level turns left, and the third, fitting on the right again, would open over the
// menus it came from: it keeps to the side its menu went instead.
class SameSide final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* sub = qobject_cast<QMenu*>(watched);
        auto* menu = sub ? qobject_cast<QMenu*>(sub->parent()) : nullptr;
        auto* above = menu ? qobject_cast<QMenu*>(menu->parent()) : nullptr;
        if (!above || !menu->isVisible() || !above->isVisible()) return false;
        const QRect frame = sub->geometry();
        const bool wentLeft = menu->geometry().center().x() < above->geometry().left();
        if (wentLeft && (frame.intersects(menu->geometry()) || frame.intersects(above->geometry()))) {
            const int x = menu->geometry().left() - frame.width();
            const QScreen* screen = menu->screen();
            if (!screen || x >= screen->availableGeometry().left()) sub->move(x, frame.top());
        }
        return false;
    }
};

// Whether `entries` fit the items a menu drawn from `shown` has: the same kinds in the same order, so
// that each entry has its own item there.
bool sameShape(const std::vector<MenuEntry>& shown, const std::vector<MenuEntry>& entries) {
    return std::ranges::equal(shown, entries, [](const MenuEntry& a, const MenuEntry& b) {
        return a.kind == b.kind && sameShape(a.children, b.children);
    });
}

// The item itself is the connection's receiver, so that its action can be swapped without touching
// the menu's own connections to it.
void bind(QAction& item, const MenuAction& chosen, const std::function<void(const MenuAction&)>& choose) {
    QObject::connect(&item, &QAction::triggered, &item, [choose, chosen] { choose(chosen); });
}

void updateItems(QMenu& menu, const std::vector<MenuEntry>& shown, const std::vector<MenuEntry>& entries,
                 const std::function<void(const MenuAction&)>& choose) {
    keepLinesReadable(menu);
    const QList<QAction*> items = menu.actions();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const MenuEntry& was = shown[i];
        const MenuEntry& entry = entries[i];
        QAction& item = *items[qsizetype(i)];
        if (entry.title != was.title) item.setText(ShownText::menuTitle(entry.title));
        if (entry.kind == MenuEntry::Kind::submenu) {
            updateItems(*item.menu(), was.children, entry.children, choose);
            continue;
        }
        if (entry.kind != MenuEntry::Kind::item && entry.kind != MenuEntry::Kind::check) continue;
        if (entry.shortcut != was.shortcut) item.setShortcut(entry.shortcut);
        if (entry.kind == MenuEntry::Kind::check && entry.checked != was.checked)
            item.setChecked(entry.checked);
        if (entry.action != was.action) {
            QObject::disconnect(&item, &QAction::triggered, &item, nullptr);
            bind(item, entry.action, choose);
        }
    }
}

bool countsMatch(const QMenu& menu, const std::vector<MenuEntry>& entries) {
    const QList<QAction*> items = menu.actions();
    if (std::size_t(items.size()) != entries.size()) return false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].kind != MenuEntry::Kind::submenu) continue;
        const QMenu* sub = items[qsizetype(i)]->menu();
        if (!sub || !countsMatch(*sub, entries[i].children)) return false;
    }
    return true;
}

} // namespace

void clearMenu(QMenu& menu) {
    const QList<QMenu*> submenus = menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    menu.clear();
    qDeleteAll(submenus);
}

void renderMenu(QMenu& menu, const std::vector<MenuEntry>& entries,
                const std::function<void(const MenuAction&)>& choose) {
    keepLinesReadable(menu);
    for (const MenuEntry& entry : entries) {
        const QString title = ShownText::menuTitle(entry.title);
        switch (entry.kind) {
        case MenuEntry::Kind::separator:
            menu.addSeparator();
            break;
        case MenuEntry::Kind::line: {
            QAction* line = menu.addAction(title);
            line->setEnabled(false);
            break;
        }
        case MenuEntry::Kind::submenu: {
            QMenu* sub = menu.addMenu(title);
            if (qobject_cast<QMenu*>(menu.parent())) sub->installEventFilter(new SameSide(sub));
            renderMenu(*sub, entry.children, choose);
            break;
        }
        case MenuEntry::Kind::item:
        case MenuEntry::Kind::check: {
            QAction* action = menu.addAction(title);
            if (!entry.shortcut.isEmpty()) action->setShortcut(entry.shortcut);
            if (entry.kind == MenuEntry::Kind::check) {
                action->setCheckable(true);
                action->setChecked(entry.checked);
            }
            bind(*action, entry.action, choose);
            break;
        }
        }
    }
}

void updateMenu(QMenu& menu, const std::vector<MenuEntry>& shown, const std::vector<MenuEntry>& entries,
                const std::function<void(const MenuAction&)>& choose) {
    if (sameShape(shown, entries) && countsMatch(menu, entries)) {
        updateItems(menu, shown, entries, choose);
        return;
    }
    clearMenu(menu);
    renderMenu(menu, entries, choose);
}

} // namespace lumaro
