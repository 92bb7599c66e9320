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

} // namespace lumaro
