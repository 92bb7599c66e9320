#pragma once

#include "LumaroUI/Look/ColorScheme.h"
#include "LumaroUI/Look/MenuBarMark.h"

#include <cstdint>

namespace lumaro {

// What the tray's picture is made of, as the model publishes it.
struct TrayLabelInput {
    bool needsAttention = false; // an unreadable watched folder, or a file that failed to move
    bool isPaused = false;
    bool anyFolderPaused = false;
    std::int64_t boardingCount = 0;
    bool operator==(const TrayLabelInput&) const = default;
};

// The picture: a warning, a pause or the mark, in the scheme's text colour so it reads on the
// panel the desktop draws in that scheme; the waiting count unless everything is paused.
[[nodiscard]] MenuBarMark::IconRequest trayLabel(const TrayLabelInput& input, ColorScheme scheme,
                                                 int side = 22, double devicePixelRatio = 1);

} // namespace lumaro
