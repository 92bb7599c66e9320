#pragma once

#include "Lumaro/Menu/Links.h"
#include "Lumaro/Menu/MenuContent.h"
#include "LumaroCore/Common/Date.h"

#include <QLocale>
#include <functional>

namespace lumaro {

class AppModel;

// What the tray menu shows, read from the model now.
[[nodiscard]] MenuInput menuInput(const AppModel& model, Date now, const QLocale& locale = QLocale::system());

// Carries out a menu item's action on the model. What lies outside the model (the settings window,
// the about box, quitting, opening addresses) goes through the shell's own callbacks.
struct MenuDispatch {
    struct Shell {
        std::function<void()> openSettings;
        std::function<void()> about;
        std::function<void()> quit;
        std::function<void(const QUrl&)> openUrl;
    };

    AppModel& model;
    Shell shell;
    Links::Configured links = Links::built();

    void operator()(const MenuAction& action, Date now) const;
};

} // namespace lumaro
