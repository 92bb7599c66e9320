#include "LumaroUI/Look/Palette.h"

namespace lumaro {

const Palette Palette::dark{{
    .surface = {0, 0, 0, 1},
    .raise = {0.09, 0.09, 0.09, 1},
    .text = {1, 1, 1, 1},
    .meta = {1, 1, 1, 0.58},
    .faint = {1, 1, 1, 0.47},
    .hair = {1, 1, 1, 0.1},
    .hover = {1, 1, 1, 0.06},
    .amber = {1, 0.698, 0.141, 1},
    .amberSoft = {1, 0.698, 0.141, 0.14},
    .done = {1, 1, 1, 0.5},
    .alert = {1, 0.42, 0.36, 1},
}};

// The light amber is deeper than its soft companion's hue on purpose: amber text must read on white,
// while the soft fill only tints.
const Palette Palette::light{{
    .surface = {1, 1, 1, 1},
    .raise = {0.953, 0.953, 0.953, 1},
    .text = {0.04, 0.04, 0.04, 1},
    .meta = {0, 0, 0, 0.62},
    .faint = {0, 0, 0, 0.55},
    .hair = {0, 0, 0, 0.08},
    .hover = {0, 0, 0, 0.045},
    .amber = {0.58, 0.33, 0, 1},
    .amberSoft = {0.77, 0.47, 0, 0.14},
    .done = {0, 0, 0, 0.57},
    .alert = {0.75, 0.16, 0.1, 1},
}};

const Palette& Palette::of(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? dark : light;
}

} // namespace lumaro
