/*
 * Settles the colour scheme and the motion setting from environment variables, the desktop's
 * stated preferences and the lightness of the window colour. An empty optional means that source
 * has no say, so resolve falls through to the next one.
 */
#include "LumaroUI/Look/Appearance.h"

#include <QPalette>

namespace lumaro {

AppearanceOverrides AppearanceOverrides::fromEnvironment(const QProcessEnvironment& environment) {
    AppearanceOverrides overrides;
    const QString scheme = environment.value(QStringLiteral("LUMARO_COLOR_SCHEME")).trimmed().toLower();
    // Case and surrounding spaces do not matter, so " Dark " counts; an unset or unknown value
    // leaves the optional empty instead of forcing light.
    if (scheme == u"dark") {
        overrides.scheme = ColorScheme::dark;
    } else if (scheme == u"light") {
        overrides.scheme = ColorScheme::light;
    }
    // Only "1" counts: "0" leaves the choice to the desktop and does not force full motion.
    if (environment.value(QStringLiteral("LUMARO_REDUCE_MOTION")).trimmed() == u"1") {
        overrides.reduceMotion = true;
    }
    return overrides;
}

Appearance Appearance::resolve(const DesktopAppearance& desktop, const AppearanceOverrides& overrides) {
    return {
        .scheme = overrides.scheme.value_or(desktop.scheme.value_or(desktop.windowLightness)),
        .reduceMotion = overrides.reduceMotion.value_or(desktop.reduceMotion.value_or(false)),
    };
}

std::optional<ColorScheme> schemeFromPortal(std::uint32_t value) {
    switch (value) {
    case 1:
        return ColorScheme::dark;
    case 2:
        return ColorScheme::light;
    default:
        return std::nullopt;
    }
}

ColorScheme schemeFromWindowLightness(const QPalette& palette) {
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5 ? ColorScheme::dark
                                                                                : ColorScheme::light;
}

} // namespace lumaro
