/*
 * Makes shortcuts work in windows and in an open menu. addTo gives a window its own QShortcut
 * objects, while takeItemKeys installs an event filter on a menu and on the submenus found as it
 * opens. The filter looks a pressed key up from the top menu down, whichever of the menus received
 * it, then closes the top menu and triggers the match.
 */
#include "Lumaro/Menu/AppKeys.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QWidget>

namespace lumaro::AppKeys {
namespace {

const QKeySequence settingsKey(QKeyCombination(Qt::ControlModifier, Qt::Key_Comma));
const QKeySequence quitKey(QKeyCombination(Qt::ControlModifier, Qt::Key_Q));

// Searches depth first in menu order, and the first enabled match wins. For an item that opens a
// submenu only the contents are searched, not its own shortcut.
QAction* itemFor(const QMenu& menu, const QKeySequence& key) {
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu()) {
            if (QAction* found = itemFor(*sub, key)) return found;
        } else if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == key) {
            return action;
        }
    }
    return nullptr;
}

class ItemKeys final : public QObject {
public:
    // Being a child of the menu, the filter is deleted along with it.
    explicit ItemKeys(QMenu& menu) : QObject(&menu), menu_(menu) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
        if (!key || !qobject_cast<QMenu*>(watched) || !menu_.isVisible()) return false;
        const auto* press = static_cast<QKeyEvent*>(event);
        // Plain and shifted keys stay with the menu, which needs them for moving about and for
        // mnemonics.
        if (press->modifiers() == Qt::NoModifier || press->modifiers() == Qt::ShiftModifier) return false;
        QAction* item = itemFor(menu_, QKeySequence(press->keyCombination()));
        if (!item) return false;
        // Qt sends ShortcutOverride before the KeyPress of the same stroke. Accepting it claims
        // the key, so that it arrives as a KeyPress; the item is triggered only then, once per
        // press.
        event->accept();
        if (event->type() == QEvent::KeyPress) {
            // The menu closes first, as after a click on the item.
            menu_.close();
            item->trigger();
        }
        return true;
    }

private:
    QMenu& menu_;
};

} // namespace

void addTo(QWidget& window, std::function<void()> openSettings, std::function<void()> quit) {
    const auto bind = [&window](const QKeySequence& key, std::function<void()> run) {
        auto* shortcut = new QShortcut(key, &window);
        // Fires only while this window is the active one, so several windows can bind the same
        // keys.
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, &window, [run = std::move(run)] {
            if (run) run();
        });
    };
    bind(settingsKey, std::move(openSettings));
    bind(quitKey, std::move(quit));
}

void takeItemKeys(QMenu& menu) {
    auto* keys = new ItemKeys(menu);
    menu.installEventFilter(keys);
    // Submenus are made anew with every rebuild: each one gets the same filter as it opens.
    QObject::connect(&menu, &QMenu::aboutToShow, keys, [&menu, keys] {
        // The search goes through all levels of children. Installing the same filter on a menu
        // again does not make it run twice.
        for (QMenu* sub : menu.findChildren<QMenu*>())
            sub->installEventFilter(keys);
    });
}

} // namespace lumaro::AppKeys
