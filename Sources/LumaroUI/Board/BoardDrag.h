#pragma once

#include "LumaroCore/Records/BoardPosition.h"
#include "LumaroUI/Board/BoardPlacement.h"
#include "LumaroUI/Screen/ScreenGeometry.h"

namespace lumaro {

// The arithmetic of dragging the board by its tab or header: the board follows the pointer, detached,
// taking the shape of the edge nearest the pointer, and rests where it is dropped.
namespace BoardDrag {

// Where the pointer holds the board, measured from the board's centre; taken at the drag's first step
// and kept until the drop.
[[nodiscard]] ScreenOffset grab(ScreenPoint pointer, ScreenRect boardRect);

// The placement while dragging over a screen with this visible frame.
[[nodiscard]] BoardPlacement placement(ScreenPoint pointer, ScreenRect visible);

struct FrameRequest {
    BoardPlacement placement; // from placement() above
    ScreenSize size;          // the whole window's, margins included
    ScreenPoint pointer;
    ScreenOffset grab;
    ScreenRect visible;
};

// The window frame that keeps the board under the pointer. The board may have changed size since the
// grab (a side edge's narrower tab), so the grab is first held within half the board's current size.
[[nodiscard]] ScreenRect windowFrame(const FrameRequest& request);

// Where the board rests after a drop: on the edge nearest the released pointer, at the offset of the
// board's centre along it.
[[nodiscard]] BoardPosition drop(ScreenPoint pointer, ScreenRect boardRect, const ScreenFrames& screen);

} // namespace BoardDrag
} // namespace lumaro
