#pragma once

#include "LumaroCore/Records/BoardEdge.h"

#include <QPainterPath>
#include <QRectF>

namespace lumaro {

// The board's outline. A floating board is a rounded rectangle with continuous corners; an attached
// one stands on its screen edge, its outer corners rounded and its two sides sweeping out in concave
// feet into the edge. The outline is built for the bottom edge and turned onto the others.
struct BoardShape {
    double radius = 24;
    // An attached board's foot width (and height). A floating board stays this far inside the rect at
    // both ends along the edge, so its body is as long as an attached board's.
    double flare = 18;
    bool attached = true;
    BoardEdge edge;

    // The outline in `rect`, in the view's coordinates (y down).
    [[nodiscard]] QPainterPath path(const QRectF& rect) const;

    bool operator==(const BoardShape&) const = default;
};

// A rounded rectangle whose corners ease into the sides with no jump in curvature, unlike circular
// arcs; a radius too large for the rectangle is reduced to fit.
[[nodiscard]] QPainterPath continuousRoundedRect(const QRectF& rect, double radius);

} // namespace lumaro
