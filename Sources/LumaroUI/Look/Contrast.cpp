/*
 * Measures contrast by first flattening a translucent tone onto its background, then comparing the
 * two luminances.
 */
#include "LumaroUI/Look/Contrast.h"

#include <algorithm>
#include <cmath>

namespace lumaro::Contrast {

namespace {

double linear(double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

double luminance(const Tone& tone) {
    return 0.2126 * linear(tone.r) + 0.7152 * linear(tone.g) + 0.0722 * linear(tone.b);
}

Tone layered(const Tone& tone, const Tone& background) {
    const auto mix = [&](double top, double under) { return top * tone.a + under * (1 - tone.a); };
    return {mix(tone.r, background.r), mix(tone.g, background.g), mix(tone.b, background.b), 1};
}

double ratio(const Tone& tone, const Tone& background) {
    const double l1 = luminance(layered(tone, background));
    const double l2 = luminance(background);
    // The lighter one goes on top, so the ratio is never below 1; black on white gives 1.05 / 0.05
    // = 21.
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

} // namespace lumaro::Contrast
