#pragma once

#include "Lumaro/Menu/MenuContent.h"

#include <functional>
#include <vector>

class QMenu;

namespace lumaro {

// Fills `menu` with `entries`: items call `choose` with their action, titles are made plain text (a
// file's name never becomes a keyboard accelerator or breaks the line).
// Empties `menu`, its submenus included: QMenu::clear() deletes the actions but leaves each submenu
// behind as a child of the menu, so a menu rebuilt on every change would grow for as long as it lives.
void clearMenu(QMenu& menu);

void renderMenu(QMenu& menu, const std::vector<MenuEntry>& entries,
                const std::function<void(const MenuAction&)>& choose);

// Brings `menu`, drawn from `shown`, to `entries`. While the two have the same items and submenus in the
// same places, the titles, keys, ticks and actions that differ are changed on the items already there:
// the tray asks for its menu on every turn the model changes, and a drop of thousands of files changes
// little but a count. Anything else draws the menu anew.
void updateMenu(QMenu& menu, const std::vector<MenuEntry>& shown, const std::vector<MenuEntry>& entries,
                const std::function<void(const MenuAction&)>& choose);

} // namespace lumaro
