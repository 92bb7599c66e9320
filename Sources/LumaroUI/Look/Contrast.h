#pragma once

#include "LumaroUI/Look/Tone.h"

// How well a tone reads on a background, by the relative luminance and contrast ratio of WCAG 2.0.
namespace lumaro::Contrast {

// The relative luminance of the tone's colour; its opacity is ignored.
[[nodiscard]] double luminance(const Tone& tone);

// The opaque colour the tone shows when laid over the background (whose own opacity is not used).
[[nodiscard]] Tone layered(const Tone& tone, const Tone& background);

// From 1 to 21: the tone laid over the background against the background itself.
[[nodiscard]] double ratio(const Tone& tone, const Tone& background);

} // namespace lumaro::Contrast
