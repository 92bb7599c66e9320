/*
 * Draws a clickable padded box around a label widget that it owns. setLabel swaps the label and
 * lays it out, while paintEvent puts down the hover background first and the pressed fill over it;
 * the label, being a child widget, appears above both.
 */
#include "LumaroUI/Look/TagButton.h"

#include "LumaroUI/Look/HoverBackground.h"

#include <QPainter>

namespace lumaro {

TagButton::TagButton(const Palette& pal, QWidget* parent) : HoverButton(parent), pal_(pal) {}

void TagButton::setLabel(QWidget* label) {
    if (label_ == label) {
        return;
    }
    delete label_;
    label_ = label;
    if (label_) {
        label_->setParent(this);
        // Clicks on the label belong to the button.
        label_->setAttribute(Qt::WA_TransparentForMouseEvents);
        label_->show();
    }
    updateGeometry();
    // The layout ignores its event, so null will do; a new label has to be placed even when the
    // button's own size stays the same.
    resizeEvent(nullptr);
}

void TagButton::setPalette(const Palette& pal) {
    pal_ = pal;
    update();
}

QColor TagButton::pressedColor(const Palette& pal, bool pressed) {
    QColor color = pal.amberSoft();
    // An amberSoft opacity of 0.2 becomes 0.32 while down and 0.00002 at rest.
    color.setAlphaF(float(pal.tones.amberSoft.a * (pressed ? 1.6 : 0.0001)));
    return color;
}

QSize TagButton::sizeHint() const {
    const QSize inner = label_ ? label_->sizeHint() : QSize();
    return inner + QSize(2 * paddingX, 2 * paddingY);
}

void TagButton::resizeEvent(QResizeEvent*) {
    if (label_) {
        label_->setGeometry(rect().adjusted(paddingX, paddingY, -paddingX, -paddingY));
    }
}

void TagButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF box = QRectF(rect());
    paintHoverBackground(painter, box, pal_.amberSoft(), isHovered(), radius);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pressedColor(pal_, isDown()));
    painter.drawRoundedRect(box, radius, radius);
}

} // namespace lumaro
