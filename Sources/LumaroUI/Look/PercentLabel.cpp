/*
 * Draws a fraction as a whole percentage, one character per equal cell, against the widget's right
 * edge. setFraction turns the number into text; sizeHint and paintEvent both measure with
 * cellWidth, so the room asked for matches what is drawn.
 */
#include "LumaroUI/Look/PercentLabel.h"

#include "LumaroUI/Look/Font.h"
#include "LumaroUI/Look/PercentText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace lumaro {

PercentLabel::PercentLabel(const QColor& color, QWidget* parent)
    : QWidget(parent), text_(percentText(0)), color_(color) {
    setFont(Font::board(size, QFont::DemiBold));
    setAccessibleName(text_);
}

void PercentLabel::setFraction(double fraction) {
    const QString text = percentText(fraction);
    // Nearby fractions share a text, 0.421 and 0.429 both giving "42%", and need no new layout or
    // repaint.
    if (text == text_) {
        return;
    }
    text_ = text;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

void PercentLabel::setColor(const QColor& color) {
    color_ = color;
    update();
}

double PercentLabel::cellWidth() const {
    const QFontMetricsF metrics(font());
    double widest = metrics.horizontalAdvance(u'%');
    for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    }
    // Each character is centred in its cell, so the tracking falls half on either side.
    return widest + tracking;
}

QSize PercentLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    const double textWidth = cellWidth() * double(text_.size());
    return {int(std::ceil(std::max(minimumWidth, textWidth))), int(std::ceil(metrics.height()))};
}

void PercentLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(color_);
    const QFontMetricsF metrics(font());
    const double cell = cellWidth();
    const double top = (double(height()) - metrics.height()) / 2;
    // At width 60 with cells of 9, "42%" starts at 60 - 27 = 33 and its last cell ends at 60.
    double x = double(width()) - cell * double(text_.size());
    for (QChar c : text_) {
        painter.drawText(QRectF(x, top, cell, metrics.height()), Qt::AlignCenter, QString(c));
        x += cell;
    }
}

} // namespace lumaro
