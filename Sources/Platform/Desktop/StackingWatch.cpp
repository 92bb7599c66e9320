/*
 * Adds property changes to the events this client receives for the root window, then watches Qt's
 * native events for two window manager properties and runs the callback when either changes. The
 * constructor gives up quietly when a piece it needs is missing, and installed_ then tells the
 * destructor there is no filter to remove.
 */
#include "Platform/Desktop/StackingWatch.h"

#include "Platform/Desktop/Xcb.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace lumaro::desktop {

StackingWatch::StackingWatch(std::function<void()> restacked) : restacked_(std::move(restacked)) {
    auto* app = qGuiApp;
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (connection == nullptr) return;
    root_ = xcb::rootWindow(connection, 0);
    stacking_ = xcb::atom(connection, "_NET_CLIENT_LIST_STACKING");
    active_ = xcb::atom(connection, "_NET_ACTIVE_WINDOW");
    if (root_ == XCB_WINDOW_NONE) return;
    // Property changes of the root reach this client only if it asks; keep what Qt asked for.
    const xcb::Reply<xcb_get_window_attributes_reply_t> attributes{xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, root_), nullptr)};
    if (!attributes) return;
    // Setting a mask replaces this client's earlier one on that window, so Qt's bits have to be
    // sent again.
    const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
    installed_ = true;
}

StackingWatch::~StackingWatch() {
    // The application object may be gone first, and its filter list with it.
    if (installed_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool StackingWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    // Runs inside event dispatch, before Qt has handled this event itself.
    if (change->window == root_ && (change->atom == stacking_ || change->atom == active_) && restacked_)
        restacked_();
    // Only watched, so Qt still gets the event.
    return false;
}

} // namespace lumaro::desktop
