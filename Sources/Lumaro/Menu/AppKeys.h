#pragma once

#include <functional>

class QMenu;
class QWidget;

namespace lumaro {

// The keys the tray menu shows beside its items work where a person would try them.
namespace AppKeys {

// Ctrl+, (settings) and Ctrl+Q (quit) in one of Lumaro's own windows, as the tray menu shows them.
void addTo(QWidget& window, std::function<void()> openSettings, std::function<void()> quit);

// While `menu` is open it has the keyboard, and a menu of the tray never passes a key with Ctrl on
// to its items' shortcuts: a key that is an item's shortcut (in a submenu too) closes the menu and
// chooses that item.
void takeItemKeys(QMenu& menu);

} // namespace AppKeys
} // namespace lumaro
