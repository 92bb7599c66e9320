#pragma once

#include "LumaroUI/Look/ColorScheme.h"

#include <QProcessEnvironment>
#include <cstdint>
#include <optional>

class QPalette;

namespace lumaro {

// What the desktop says about its look, as far as it could be read; the desktop layer fills it.
struct DesktopAppearance {
    std::optional<ColorScheme> scheme; // the portal's colour-scheme, when it states a preference
    std::optional<bool> reduceMotion;  // the desktop's animation setting, when readable
    ColorScheme windowLightness = ColorScheme::light; // from the application palette, the fallback
};

// LUMARO_COLOR_SCHEME=dark|light and LUMARO_REDUCE_MOTION=1: fixed looks for tests and snapshots.
struct AppearanceOverrides {
    std::optional<ColorScheme> scheme;
    std::optional<bool> reduceMotion;

    [[nodiscard]] static AppearanceOverrides fromEnvironment(const QProcessEnvironment& environment);
};

// The look the views draw with.
struct Appearance {
    ColorScheme scheme = ColorScheme::light;
    bool reduceMotion = false;

    bool operator==(const Appearance&) const = default;

    // Overrides first, then the desktop's own word, then the window lightness; motion is full unless
    // someone asked for less.
    [[nodiscard]] static Appearance resolve(const DesktopAppearance& desktop,
                                            const AppearanceOverrides& overrides);
};

// The portal's org.freedesktop.appearance color-scheme: 1 prefers dark, 2 prefers light, anything else
// states no preference.
[[nodiscard]] std::optional<ColorScheme> schemeFromPortal(std::uint32_t value);

// Dark when the palette's window colour is darker than mid-grey.
[[nodiscard]] ColorScheme schemeFromWindowLightness(const QPalette& palette);

} // namespace lumaro
