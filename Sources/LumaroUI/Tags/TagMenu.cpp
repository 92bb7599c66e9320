/*
 * Turns one file's state into an ordered list of menu entries and carries out the entry that was
 * picked. items() reads nothing but the Departure and returns plain values, fill() makes a QAction
 * of each, and run() maps the entry's act to a call on the model, on TagActions or on a desktop
 * effect. Nothing is kept between calls, so a menu shows the file as it was when it was filled.
 */
#include "LumaroUI/Tags/TagMenu.h"

#include "LumaroCore/Common/Wording.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Records/ClashPolicy.h"
#include "LumaroUI/Look/ShownText.h"
#include "LumaroUI/Tags/TagActions.h"

#include <QMenu>

namespace lumaro::TagMenu {

namespace {

using Status = Departure::Status;

} // namespace

QString folderName(const Departure& departure) {
    return ShownText::name(QString::fromUtf8(Paths::lastComponent(Paths::parent(departure.facts.path))));
}

std::vector<Item> items(const Departure& d) {
    std::vector<Item> out;
    const QString folder = ShownText::menuTitle(folderName(d));
    // Tested before the plain boarding case: a file with a clash is boarding too and would
    // otherwise get the ordinary entries.
    if (d.status == Status::boarding && d.clash) {
        out.push_back({Act::keepBoth, QString::fromUtf8(ClashPolicy(ClashPolicy::keepBoth).title())});
        out.push_back({Act::skip, QStringLiteral("Skip, Leave It in ") + folder});
        out.push_back({Act::separator, {}});
    } else if (d.status == Status::boarding) {
        // Without a proposal there is no Move entry, but choosing a folder, archiving and keeping
        // are still offered.
        if (d.proposal) {
            out.push_back({Act::move, d.proposal->isTrash
                                          ? QStringLiteral("Move to Trash")
                                          : QStringLiteral("Move to ") +
                                                ShownText::menuTitle(QString::fromUtf8(d.proposal->gate))});
        }
        out.push_back({Act::choose, QString::fromUtf8(Wording::chooseFolder)});
        out.push_back({Act::archive, QStringLiteral("Archive for Later")});
        out.push_back({Act::keep, QStringLiteral("Keep in ") + folder});
        out.push_back({Act::separator, {}});
    } else if (d.status == Status::held) {
        out.push_back({Act::unhold, QStringLiteral("Suggest Again")});
        out.push_back({Act::separator, {}});
    }
    if (d.status == Status::departed && d.recordID)
        out.push_back({Act::undo, QString::fromUtf8(Wording::undoMove)});
    // A file that is moving but reports no progress gets no entry at all, so its list comes back
    // empty.
    if (d.status == Status::moving && d.progress) out.push_back({Act::cancel, QStringLiteral("Cancel Move")});
    if (d.status != Status::moving) {
        out.push_back({Act::reveal, QString::fromUtf8(Wording::showInFolder)});
        out.push_back({Act::open, QStringLiteral("Open")});
    }
    return out;
}

void run(Act act, AppModel& model, const Departure& d) {
    switch (act) {
    case Act::keepBoth:
        model.keepBoth(d.id());
        break;
    case Act::move:
        TagActions::move(model, d.id(), false);
        break;
    case Act::skip:
        model.skipClash(d.id());
        break;
    case Act::keep:
        model.hold(d.id());
        break;
    case Act::choose:
        model.choose(d.id());
        break;
    case Act::archive:
        TagActions::move(model, d.id(), true);
        break;
    case Act::unhold:
        model.unhold(d.id());
        break;
    case Act::undo:
        // Tested again because run() can be called with any departure, and reading an empty
        // optional is undefined.
        if (d.recordID) model.undo(*d.recordID);
        break;
    case Act::cancel:
        model.cancelMove(d.id());
        break;
    case Act::reveal:
        if (model.effects().reveal) model.effects().reveal(d.facts.path);
        break;
    case Act::open:
        if (model.effects().open) model.effects().open(d.facts.path);
        break;
    case Act::separator:
        break;
    }
}

void fill(QMenu& menu, AppModel& model, const Departure& departure) {
    for (const Item& item : items(departure)) {
        if (item.act == Act::separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(item.title);
        // The act and the departure are copied into the handler, since the list is gone once
        // fill() returns. The model is held by reference and must outlive the menu, which as
        // context object ends the connection when it is destroyed.
        QObject::connect(action, &QAction::triggered, &menu,
                         [act = item.act, &model, departure] { run(act, model, departure); });
    }
}

} // namespace lumaro::TagMenu
