/*
 * Paints one centred word and sizes itself from that word's font metrics. The title and font are
 * kept by the base button, so sizeHint and paintEvent work from the same values.
 */
#include "LumaroUI/Look/TextButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace lumaro {

TextButton::TextButton(const QString& title, const QFont& font, const QColor& color, QSize padding,
                       int minimumHeight, QWidget* parent)
    : HoverButton(parent), color_(color), padding_(padding), minimumHeight_(minimumHeight) {
    setText(title);
    setFont(font);
}

void TextButton::setColor(const QColor& color) {
    color_ = color;
    update();
}

QSize TextButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Rounding up keeps a fraction of a pixel from being cut off: an advance of 40.2 with padding
    // 6 gives 41 + 12 = 53.
    return {int(std::ceil(metrics.horizontalAdvance(text()))) + 2 * padding_.width(),
            std::max(minimumHeight_, int(std::ceil(metrics.height())) + 2 * padding_.height())};
}

void TextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(color_);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace lumaro
