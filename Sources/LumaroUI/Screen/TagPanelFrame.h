#pragma once

#include "LumaroUI/Screen/ScreenGeometry.h"

namespace lumaro {

// The tag panel's frame: its bottom-right corner on the bottom-right corner of the screen's visible
// frame, as large as the tag stack asks. The space between the tags and the screen's corner is the
// stack's own padding. Never less than one point high, so an empty stack still has a window.
[[nodiscard]] inline ScreenRect tagPanelFrame(ScreenRect visible, ScreenSize fitting) {
    return {visible.maxX() - fitting.width, visible.minY(), fitting.width,
            fitting.height < 1 ? 1 : fitting.height};
}

} // namespace lumaro
