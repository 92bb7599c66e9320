#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace lumaro {

// The rounded background a control shows while the pointer is over it: in `color` while `on`,
// nothing otherwise. It appears and goes at once, never faded.
void paintHoverBackground(QPainter& painter, const QRectF& rect, const QColor& color, bool on,
                          double radius = 8);

} // namespace lumaro
