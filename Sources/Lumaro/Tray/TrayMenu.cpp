#include "Lumaro/Tray/TrayMenu.h"

#include "LumaroUI/Look/ShownText.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QScreen>

namespace lumaro {
namespace {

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

} // namespace

void clearMenu(QMenu& menu) {
    const QList<QMenu*> submenus = menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    menu.clear();
    qDeleteAll(submenus);
}

void renderMenu(QMenu& menu, const std::vector<MenuEntry>& entries,
                const std::function<void(const MenuAction&)>& choose) {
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
            QObject::connect(action, &QAction::triggered, &menu,
                             [choose, chosen = entry.action] { choose(chosen); });
            break;
        }
        }
    }
}

} // namespace lumaro
