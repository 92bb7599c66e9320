#pragma once

#include "LumaroUI/Screen/ScreenGeometry.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace lumaro {

// The screen the floating panels use: the one under the pointer.
namespace ActiveScreen {

// The first screen whose frame holds the pointer; else the primary screen, else the first; none
// without screens.
[[nodiscard]] std::optional<std::size_t> pick(std::span<const ScreenFrames> screens, ScreenPoint pointer,
                                              std::optional<std::size_t> primary);

// Every screen Qt knows, in screen coordinates, and the index of the primary one.
struct Layout {
    std::vector<ScreenFrames> screens;
    std::optional<std::size_t> primary;
    ScreenFlip flip;
};
[[nodiscard]] Layout layout();

// The screen under the pointer now; none when there are no screens.
[[nodiscard]] std::optional<ScreenFrames> current();

} // namespace ActiveScreen
} // namespace lumaro
