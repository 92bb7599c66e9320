#pragma once

#include "LumaroCore/Records/Route.h"
#include "LumaroUI/Board/BoardList.h"
#include "LumaroUI/Look/Palette.h"

#include <vector>

namespace lumaro {

class AppModel;

// The routes tab: every saved route, learned ones first and the most used first, each with its mode
// menu, and a closing note on what the modes do.
class RoutesList final : public ListFrame {
    Q_OBJECT

public:
    RoutesList(AppModel& model, const Palette& pal, QWidget* parent = nullptr);

    void setStatic(bool flat) override;

    // Learned before built in, then more uses first; equal ones keep their saved order.
    [[nodiscard]] static std::vector<Route> sorted(const std::vector<Route>& routes);
    [[nodiscard]] static QString symbol(const Route& route);
    [[nodiscard]] static QString subtitle(const Route& route);
    [[nodiscard]] static QString gateLine(const Target& target, const std::string& home);
    [[nodiscard]] static QString modeWord(RouteMode mode);
    [[nodiscard]] static QColor modeColor(RouteMode mode, const Palette& pal);

    static inline const QString explanation = QStringLiteral(
        "ASK shows a tag every time. AUTO moves files on its own and still shows each one, with Undo. OFF "
        "ignores the route. Routes that end in the Trash always ask. Move any file by hand and Lumaro learns "
        "a "
        "new route; right-click a route to change its gate.");

private:
    class Items;
    Items* items_;
};

// The mode control of one route in its row's status column: the mode word in split-flap cells and a
// small up-down chevron; a click opens the choice of modes.
namespace ModeMenu {

struct Choice {
    QString title;
    RouteMode mode;
};

// "Ask Every Time", "Run Automatically" (never for a route to the Trash), "Off".
[[nodiscard]] std::vector<Choice> choices(const Route& route);
[[nodiscard]] QString accessibilityValue(RouteMode mode);
// The control for `route`; `flat` draws the label alone, without a menu. `choose` is called with
// the chosen mode; none offers no menu.
[[nodiscard]] RowControl control(const Route& route, const Palette& pal, bool flat,
                                 std::function<void(RouteMode)> choose);

} // namespace ModeMenu

} // namespace lumaro
