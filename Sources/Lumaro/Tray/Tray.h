#pragma once

// moc cannot read the JSON library below it.
#ifndef Q_MOC_RUN
#include "Lumaro/Menu/MenuDispatch.h"
#endif
#include "LumaroUI/Look/ColorScheme.h"
#include "LumaroUI/Look/MenuBarMark.h"

#include <QIcon>
#include <QObject>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QSystemTrayIcon;

namespace lumaro {

class AppModel;
class TimeSource;

// The tray item: the mark (or a warning or pause) with the waiting count, the status line as its
// tooltip, and the menu, rebuilt from the model each time it opens.
class Tray final : public QObject {
    Q_OBJECT

public:
    struct Setup {
        AppModel& model;
        const TimeSource& clock;
        MenuDispatch::Shell shell;
        std::function<ColorScheme()> scheme;
        std::function<void()> menuOpening; // before the menu reads the model
    };

    explicit Tray(Setup setup, QObject* parent = nullptr);
    ~Tray() override;
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    // False where the desktop has no tray to show it in.
    [[nodiscard]] bool isShown() const;
    // The menu as it stands; the board's tab shows it where there is no tray.
    [[nodiscard]] QMenu* menu() const { return menu_.get(); }
    void refresh();

private:
    // Once per turn of the main loop however often the model changed in it: a thousand files
    // arriving together redraw the picture and rebuild the menu once, not a thousand times.
    void refreshSoon();
    void rebuildMenu(const MenuInput& input);

    Setup setup_;
    std::unique_ptr<QMenu> menu_;
    // What the menu shows now: a rebuild changes only what differs from it.
    std::vector<MenuEntry> shownEntries_;
    QSystemTrayIcon* icon_ = nullptr;
    bool shown_ = false;
    bool refreshQueued_ = false;
    // The picture for a request, drawn once for the last few: pausing and resuming swap between the same
    // two, and every new icon would leave its scaled copies in Qt's pixmap cache.
    [[nodiscard]] QIcon iconFor(const MenuBarMark::IconRequest& request);

    // What the picture shows now: it is drawn again only when that changes.
    std::optional<MenuBarMark::IconRequest> drawn_;
    std::deque<std::pair<MenuBarMark::IconRequest, QIcon>> icons_;
};

} // namespace lumaro
