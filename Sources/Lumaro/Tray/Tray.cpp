/*
 * Keeps a system tray icon, its tooltip and its menu in step with the model. Model signals are
 * gathered into one refresh on the next turn of the loop, which sets a new icon only when its
 * request differs and leaves an open menu alone. The menu is also rebuilt just before it shows,
 * from the model as it is then.
 */
#include "Lumaro/Tray/Tray.h"

#include "Lumaro/Launch/ShellLog.h"
#include "Lumaro/Menu/AppKeys.h"
#include "Lumaro/Menu/MenuContent.h"
#include "Lumaro/Tray/TrayLabel.h"
#include "Lumaro/Tray/TrayMenu.h"
#include "LumaroUI/Look/MenuBarMark.h"
#include "LumaroUI/Look/ShownText.h"
#include "LumaroUI/Model/AppModel.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

namespace lumaro {

Tray::Tray(Setup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), menu_(std::make_unique<QMenu>()) {
    connect(menu_.get(), &QMenu::aboutToShow, this, [this] {
        // Runs before the rebuild, so that whatever it changes in the model is already in the
        // entries.
        if (setup_.menuOpening) setup_.menuOpening();
        rebuildMenu(menuInput(setup_.model, setup_.clock.now()));
    });
    rebuildMenu(menuInput(setup_.model, setup_.clock.now()));
    AppKeys::takeItemKeys(*menu_);

    icon_ = new QSystemTrayIcon(this);
    icon_->setContextMenu(menu_.get());
    // A left click opens the same menu as a right click, as the one way into it.
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Any click is a look at Lumaro: what it says about the folders must be true now, menu or not.
        if (setup_.menuOpening) setup_.menuOpening();
        // Opening the menu raises aboutToShow, so it is rebuilt on this way too, and menuOpening
        // runs a second time for a left click.
        if (reason == QSystemTrayIcon::Trigger) menu_->popup(QCursor::pos());
    });

    AppModel& model = setup_.model;
    for (auto signal : {&AppModel::stateChanged, &AppModel::departuresChanged, &AppModel::inaccessibleChanged,
                        &AppModel::alertsChanged})
        connect(&model, signal, this, [this] { refreshSoon(); });
    // Called directly, not queued, so the icon has its picture before it is shown.
    refresh();

    shown_ = QSystemTrayIcon::isSystemTrayAvailable();
    if (shown_)
        icon_->show();
    else
        ShellLog::noSystemTray();
}

Tray::~Tray() = default;

bool Tray::isShown() const {
    return shown_;
}

void Tray::refreshSoon() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void Tray::refresh() {
    // Cleared first, so that a change signalled while this runs queues another refresh.
    refreshQueued_ = false;
    const AppModel& model = setup_.model;
    const MenuInput input = menuInput(model, setup_.clock.now());
    const double ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const TrayLabelInput label{.needsAttention = model.needsAttention(),
                               .isPaused = model.isPaused(),
                               .anyFolderPaused = !model.pausedFolders().empty(),
                               .boardingCount = model.boardingCount()};
    const ColorScheme scheme = setup_.scheme ? setup_.scheme() : ColorScheme::light;
    // A tray host scales the picture to its own size; drawing it large keeps it sharp there.
    MenuBarMark::IconRequest request = trayLabel(label, scheme, 22, std::max(ratio, 2.0));
    if (request != drawn_) {
        icon_->setIcon(iconFor(request));
        drawn_ = std::move(request);
    }
    icon_->setToolTip(ShownText::trayToolTip(input.status));
    // Entries changing under the pointer could turn a click into another action; the next
    // aboutToShow catches up.
    if (menu_->isVisible()) return;
    rebuildMenu(input);
}

QIcon Tray::iconFor(const MenuBarMark::IconRequest& request) {
    for (const auto& [drawn, icon] : icons_)
        if (drawn == request) return icon;
    icons_.emplace_front(request, QIcon(QPixmap::fromImage(MenuBarMark::icon(request))));
    // A hit above does not move its icon to the front, so the one drawn longest ago goes: a fifth
    // distinct request drops the first.
    if (icons_.size() > 4) icons_.pop_back();
    return icons_.front().second;
}

void Tray::rebuildMenu(const MenuInput& input) {
    std::vector<MenuEntry> entries = MenuContent::build(input);
    MenuDispatch dispatch{setup_.model, setup_.shell};
    // Takes the previous entries beside the new ones, so shownEntries_ must match what the menu
    // holds and is replaced only afterwards. The clock is read when an action runs, not when the
    // menu is built.
    updateMenu(*menu_, shownEntries_, entries,
               [this, dispatch](const MenuAction& action) { dispatch(action, setup_.clock.now()); });
    shownEntries_ = std::move(entries);
}

} // namespace lumaro
