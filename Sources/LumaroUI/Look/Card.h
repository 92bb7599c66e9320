#pragma once

#include "LumaroUI/Look/ColorScheme.h"
#include "LumaroUI/Look/Palette.h"

#include <QMarginsF>
#include <QRectF>

class QPainter;

// The surfaces that float in the corner of the screen: a filled rounded shape with a hairline inside
// its edge and, where the desktop composites windows, a soft shadow below it.
namespace lumaro::Card {

struct Shape {
    double radius = 18;   // ignored for a capsule
    bool capsule = false; // ends as round as the shape is high
    double shadowBlur = 22;
    double shadowOffsetY = 10;
};

inline constexpr Shape tag{18, false, 22, 10};
inline constexpr Shape offer{18, false, 22, 10};
inline constexpr Shape banner{0, true, 18, 8};
inline constexpr Shape pill{0, true, 0, 0};

// Black at this opacity: deeper under the dark scheme, where the surface is black itself.
[[nodiscard]] double shadowOpacity(ColorScheme scheme);

// The room a shadow needs around the shape, so a panel can leave it transparent.
[[nodiscard]] QMarginsF shadowMargins(const Shape& shape);

// The corner radius the shape has in `rect`: its own, or half the height for a capsule.
[[nodiscard]] double cornerRadius(const Shape& shape, const QRectF& rect);

struct Request {
    QRectF rect;
    Shape shape;
    const Palette* pal = nullptr;
    ColorScheme scheme = ColorScheme::light;
    bool shadow = true; // off where no compositor blends the panel with the desktop
};

void paint(QPainter& painter, const Request& request);

} // namespace lumaro::Card
