#pragma once

#include <QAbstractNativeEventFilter>

namespace lumaro::desktop {

// While a key combination grabbed on the root window is held (Ctrl+Alt+Space, another program's
// shortcut, a menu's keyboard grab), X tells the window that has the keyboard it lost it, and gives
// it back on release. Nothing moved: the focus events of a grab's start and end are kept from Qt, so
// that one of them arriving late cannot make Lumaro's previous window active again over the board
// the very key just opened. Focus changes during a grab (mode "while grabbed") still count.
class GrabFocusFilter final : public QAbstractNativeEventFilter {
public:
    // Whether an xcb event is a FocusIn or FocusOut caused by a grab starting or ending.
    [[nodiscard]] static bool isGrabFocusChange(const void* xcbEvent);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
};

} // namespace lumaro::desktop
