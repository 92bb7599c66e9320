#pragma once

#include "Lumaro/Menu/MenuContent.h"

#include <functional>
#include <vector>

class QMenu;

namespace lumaro {

// Fills `menu` with `entries`: items call `choose` with their action, titles are made plain text (a
// file's name never becomes a keyboard accelerator or breaks the line).
void renderMenu(QMenu& menu, const std::vector<MenuEntry>& entries,
                const std::function<void(const MenuAction&)>& choose);

} // namespace lumaro
