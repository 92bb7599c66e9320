/*
 * Paints a floating rounded surface in three layers, back to front: a blurred shadow, the fill and
 * a hairline. The shadow starts as a black mask of the outline in an off-screen image with room
 * for the blur on each side, is softened there in device pixels, then drawn offset downwards. A
 * panel has to leave shadowMargins free around the shape, or the shadow is cut off.
 */
#include "LumaroUI/Look/Card.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

namespace lumaro::Card {

namespace {

// Three box blurs in a row come close to a Gaussian; run over the alpha of a premultiplied image.
void boxBlur(QImage& image, int radius) {
    if (radius < 1) {
        return;
    }
    const int w = image.width();
    const int h = image.height();
    std::vector<int> line(std::size_t(std::max(w, h)));
    const auto pass = [&](bool horizontal) {
        const int length = horizontal ? w : h;
        const int lines = horizontal ? h : w;
        for (int l = 0; l < lines; ++l) {
            const auto at = [&](int i) -> QRgb& {
                auto* row = reinterpret_cast<QRgb*>(image.scanLine(horizontal ? l : i));
                return row[horizontal ? i : l];
            };
            for (int i = 0; i < length; ++i) {
                // The line's alphas are copied first because the loop below overwrites pixels
                // whose old values the window still has to subtract.
                line[std::size_t(i)] = qAlpha(at(i));
            }
            int sum = 0;
            for (int i = -radius; i <= radius; ++i) {
                // Past either end the edge pixel is repeated, so the window holds 2 * radius + 1
                // samples even at the borders.
                sum += line[std::size_t(std::clamp(i, 0, length - 1))];
            }
            for (int i = 0; i < length; ++i) {
                const int alpha = sum / (2 * radius + 1);
                at(i) = qRgba(0, 0, 0, alpha);
                // Slides the window one pixel: with radius 2 at i = 5 it covers 3 to 7, so 8 comes
                // in and 3 drops out. The cost per pixel does not grow with the radius.
                sum += line[std::size_t(std::min(i + radius + 1, length - 1))];
                sum -= line[std::size_t(std::max(i - radius, 0))];
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(true);
        pass(false);
    }
}

QPainterPath outline(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

double shadowOpacity(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? 0.5 : 0.14;
}

QMarginsF shadowMargins(const Shape& shape) {
    const double reach = shape.shadowBlur;
    // The offset moves room from top to bottom: blur 22 and offset 10 give 22 at the sides, 12
    // above and 32 below.
    return {reach, std::max(0.0, reach - shape.shadowOffsetY), reach, reach + shape.shadowOffsetY};
}

double cornerRadius(const Shape& shape, const QRectF& rect) {
    const double most = std::min(rect.width(), rect.height()) / 2;
    // Capped at half the shorter side: in a 200 by 30 rectangle a radius of 18 becomes 15, and a
    // capsule gets 15 too.
    return std::min(shape.capsule ? most : shape.radius, most);
}

void paint(QPainter& painter, const Request& request) {
    if (request.pal == nullptr || request.rect.isEmpty()) {
        return;
    }
    const Palette& pal = *request.pal;
    const double radius = cornerRadius(request.shape, request.rect);
    const QPainterPath path = outline(request.rect, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    if (request.shadow && request.shape.shadowBlur > 0) {
        // The blur radius is read as the Gaussian's reach; a box blur of a third of it, three times,
        // spreads about that far.
        const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const double reach = request.shape.shadowBlur;
        const QRectF area = request.rect.adjusted(-reach, -reach, reach, reach);
        QImage shadow((area.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        shadow.fill(Qt::transparent);
        {
            // The inner scope ends this painter before boxBlur writes to the pixels directly.
            QPainter mask(&shadow);
            mask.setRenderHint(QPainter::Antialiasing);
            mask.scale(ratio, ratio);
            mask.translate(-area.topLeft());
            mask.fillPath(path, Qt::black);
        }
        // Blur 22 at ratio 1 gives a box radius of 7; three rounds spread 21 pixels, within the 22
        // left around the shape.
        boxBlur(shadow, int(std::lround(reach * ratio / 3)));
        // Set only now, since the mask painter already scaled by the ratio and would otherwise
        // apply it twice.
        shadow.setDevicePixelRatio(ratio);
        painter.setOpacity(shadowOpacity(request.scheme));
        painter.drawImage(area.topLeft() + QPointF(0, request.shape.shadowOffsetY), shadow);
        painter.setOpacity(1);
    }

    painter.fillPath(path, pal.surface());
    // The hairline lies inside the edge: half a point wide, drawn along an outline inset by a quarter.
    const double inset = 0.25;
    painter.setPen(QPen(pal.hair(), 2 * inset));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(
        outline(request.rect.adjusted(inset, inset, -inset, -inset), std::max(0.0, radius - inset)));
    painter.restore();
}

} // namespace lumaro::Card
