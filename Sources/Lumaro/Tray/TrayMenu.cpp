#include "Lumaro/Tray/TrayMenu.h"

#include "LumaroUI/Look/ShownText.h"

#include <QAction>
#include <QMenu>

namespace lumaro {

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
