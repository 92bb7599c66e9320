#include "Lumaro/Tray/TrayLabel.h"

#include "LumaroUI/Look/Palette.h"

#include <algorithm>
#include <limits>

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
    if (!input.isPaused && input.boardingCount > 0)
        request.count =
            static_cast<int>(std::min<std::int64_t>(input.boardingCount, std::numeric_limits<int>::max()));
    request.color = Palette::of(scheme).text();
    request.side = side;
    request.devicePixelRatio = devicePixelRatio;
    return request;
}

} // namespace lumaro
