#pragma once

#include "LumaroUI/Screen/ScreenGeometry.h"

#include <optional>
#include <string>

namespace lumaro {

// What the demonstration's snapshots record about the windows, in screen coordinates.
struct PanelFrames {
    ScreenRect tags;
    bool tagsVisible = false;
    ScreenRect tab; // the board panel while the board is closed
    bool tabVisible = false;

    // Taken with the board open; only when there is a screen under the pointer.
    struct Open {
        ScreenRect board;
        bool boardKey = false;
        ScreenFrames screen;

        bool operator==(const Open&) const = default;
    };
    std::optional<Open> open;

    bool operator==(const PanelFrames&) const = default;
};

// "(x, y, width, height)", each number shortest and always with a fraction: "(1140.0, 0.0, 300.0, 121.5)".
[[nodiscard]] std::string rectText(ScreenRect rect);

// The text of frames.txt: two or four lines, each ending in a line feed.
[[nodiscard]] std::string framesText(const PanelFrames& frames);

} // namespace lumaro
