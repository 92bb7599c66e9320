#include "Lumaro/Tray/TrayLabel.h"

#include "LumaroUI/Look/Palette.h"

#include <algorithm>

namespace lumaro {

MenuBarMark::IconRequest trayLabel(const TrayLabelInput& input, ColorScheme scheme, int side,
                                   double devicePixelRatio) {
    MenuBarMark::IconRequest request;
    if (input.needsAttention)
        request.symbol = QStringLiteral("exclamationmark.triangle");
    else if (input.isPaused)
        request.symbol = QStringLiteral("pause.circle.fill");
    else if (input.anyFolderPaused)
        request.symbol = QStringLiteral("pause.circle");
    // Every count past what the badge spells out is the same picture: thousands of files arriving
    // one turn after another draw it once, not once a turn.
    if (!input.isPaused && input.boardingCount > 0)
        request.count =
            static_cast<int>(std::min<std::int64_t>(input.boardingCount, MenuBarMark::badgeMost + 1));
    request.color = Palette::of(scheme).text();
    request.side = side;
    request.devicePixelRatio = devicePixelRatio;
    return request;
}

} // namespace lumaro
