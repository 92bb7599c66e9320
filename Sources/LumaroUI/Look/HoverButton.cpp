/*
 * Tracks the pointer entering and leaving, repainting each time so subclasses can draw from
 * isHovered; the button takes no keyboard focus.
 */
#include "LumaroUI/Look/HoverButton.h"

namespace lumaro {

HoverButton::HoverButton(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
}

void HoverButton::enterEvent(QEnterEvent* event) {
    hover_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent* event) {
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace lumaro
