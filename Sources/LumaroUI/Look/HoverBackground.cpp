/*
 * Fills a rounded rectangle behind a control while it is switched on, and leaves the painter's
 * state as it found it.
 */
#include "LumaroUI/Look/HoverBackground.h"

#include <QPainter>
#include <QPainterPath>

namespace lumaro {

void paintHoverBackground(QPainter& painter, const QRectF& rect, const QColor& color, bool on,
                          double radius) {
    if (!on || color.alpha() == 0) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(rect, radius, radius);
    painter.restore();
}

} // namespace lumaro
