#include "LumaroUI/Board/BoardShape.h"

#include <QTransform>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumaro {
namespace {

// Each corner is a quarter of a superellipse: its curvature falls to zero where it meets a side, so the
// eye sees no seam. It starts further from the corner than a circular arc of the same radius would,
// and the exponent puts its middle where that arc's middle lies.
constexpr double cornerReach = 1.5;    // how far along each side the curve starts, in radii
constexpr double cornerExponent = 3.2; // (1 − 2^(−1/n)) · reach ≈ 1 − 1/√2
constexpr int cornerSteps = 24;        // chords per corner: far below a hundredth of a point off at 24 pt

// Adds the corner at `corner`, arriving along `in` and leaving along `out` (unit vectors), from
// corner − in·reach to corner + out·reach; the path's current point is already the start.
void addCorner(QPainterPath& path, QPointF corner, QPointF in, QPointF out, double reach) {
    const double power = 2 / cornerExponent;
    for (int step = 1; step <= cornerSteps; ++step) {
        const double t = std::numbers::pi / 2 * step / cornerSteps;
        const double along = reach * (1 - std::pow(std::cos(t), power));
        const double before = reach * (1 - std::pow(std::sin(t), power));
        path.lineTo(corner + along * out - before * in);
    }
}

// Puts the bottom-edge outline onto `edge` inside a local frame of thickness `thickness`.
QTransform onto(BoardEdge edge, double thickness) {
    switch (edge) {
    case BoardEdge::bottom:
        return {};
    case BoardEdge::top:
        return {1, 0, 0, -1, 0, thickness};
    case BoardEdge::left:
        return {0, 1, -1, 0, thickness, 0};
    case BoardEdge::right:
        return {0, 1, 1, 0, 0, 0};
    }
    return {};
}

} // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    if (rect.width() <= 0 || rect.height() <= 0) return path;
    const double reach = std::min({cornerReach * radius, rect.width() / 2, rect.height() / 2});
    if (!(reach > 0)) {
        path.addRect(rect);
        return path;
    }
    const QPointF right{1, 0}, down{0, 1}, left{-1, 0}, up{0, -1};
    path.moveTo(rect.left() + reach, rect.top());
    path.lineTo(rect.right() - reach, rect.top());
    addCorner(path, rect.topRight(), right, down, reach);
    path.lineTo(rect.right(), rect.bottom() - reach);
    addCorner(path, rect.bottomRight(), down, left, reach);
    path.lineTo(rect.left() + reach, rect.bottom());
    addCorner(path, rect.bottomLeft(), left, up, reach);
    path.lineTo(rect.left(), rect.top() + reach);
    addCorner(path, rect.topLeft(), up, right, reach);
    path.closeSubpath();
    return path;
}

QPainterPath BoardShape::path(const QRectF& rect) const {
    const bool side = edge.isSide();
    if (!attached) {
        const QRectF body = side ? rect.adjusted(0, flare, 0, -flare) : rect.adjusted(flare, 0, -flare, 0);
        return continuousRoundedRect(body, radius);
    }

    const double length = side ? rect.height() : rect.width();
    const double thickness = side ? rect.width() : rect.height();
    const double f = flare;
    const double r = radius;
    QPainterPath outline;
    outline.moveTo(0, thickness);
    outline.quadTo(f, thickness, f, thickness - f);
    outline.lineTo(f, r);
    outline.quadTo(f, 0, f + r, 0);
    outline.lineTo(length - f - r, 0);
    outline.quadTo(length - f, 0, length - f, r);
    outline.lineTo(length - f, thickness - f);
    outline.quadTo(length - f, thickness, length, thickness);
    outline.closeSubpath();

    return onto(edge, thickness).map(outline).translated(rect.topLeft());
}

} // namespace lumaro
