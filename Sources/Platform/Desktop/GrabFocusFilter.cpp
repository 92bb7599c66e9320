/*
 * Recognises X focus events whose mode is grab or ungrab and swallows them before Qt handles them,
 * letting all other events through.
 */
#include "Platform/Desktop/GrabFocusFilter.h"

#include <QByteArray>
#include <xcb/xcb.h>

namespace lumaro::desktop {

bool GrabFocusFilter::isGrabFocusChange(const void* xcbEvent) {
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    // The top bit marks an event sent by another client; without the mask, a sent FocusIn (0x89)
    // would not equal 9.
    const auto type = static_cast<std::uint8_t>(event->response_type & ~0x80);
    if (type != XCB_FOCUS_IN && type != XCB_FOCUS_OUT) return false;
    // FocusIn and FocusOut share one layout.
    const auto mode = static_cast<const xcb_focus_in_event_t*>(xcbEvent)->mode;
    return mode == XCB_NOTIFY_MODE_GRAB || mode == XCB_NOTIFY_MODE_UNGRAB;
}

bool GrabFocusFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) {
    return eventType == "xcb_generic_event_t" && message != nullptr && isGrabFocusChange(message);
}

} // namespace lumaro::desktop
