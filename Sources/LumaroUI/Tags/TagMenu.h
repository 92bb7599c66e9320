#pragma once

#include "LumaroUI/Model/AppModel.h"

#include <QString>
#include <vector>

class QMenu;

namespace lumaro {

// The actions for one file, by where it stands: keep both or skip after a name clash; move, choose a
// folder, archive or keep while it waits; cancel a copy; show it in its folder and open it. Each item calls
// one model operation or one desktop effect. The tag offers it as its context menu, and the board's row of a
// waiting file offers the same.
namespace TagMenu {

enum class Act {
    keepBoth,
    skip,
    move,
    choose,
    archive,
    keep,
    unhold,
    undo,
    cancel,
    reveal,
    open,
    separator,
};

struct Item {
    Act act = Act::separator;
    QString title; // as shown: "&" doubled, so a name never marks a shortcut

    bool operator==(const Item&) const = default;
};

// The items for the file as it is now, in order.
[[nodiscard]] std::vector<Item> items(const Departure& departure);

// The folder the file lies in now, by its last component.
[[nodiscard]] QString folderName(const Departure& departure);

// Adds the items to the menu, wired to the model; the menu closes after a choice without waiting for
// the outcome.
void fill(QMenu& menu, AppModel& model, const Departure& departure);

// Runs one item's action for the file.
void run(Act act, AppModel& model, const Departure& departure);

} // namespace TagMenu

} // namespace lumaro
