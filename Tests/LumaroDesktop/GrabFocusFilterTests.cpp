#include "Platform/Desktop/GrabFocusFilter.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace lumaro::desktop {
namespace {

// Holding Ctrl+Alt+Space while a window of Lumaro's own has the keyboard makes X report that window
// losing the keyboard and getting it back; the second report, arriving after the board asked for the
// keyboard, made the settings window active again and closed the board. Only the reports of a grab
// starting and ending are kept from Qt; real changes of focus, during a grab too, still reach it.
TEST(GrabFocusFilter, KeepsOnlyTheFocusReportsOfAGrabFromQt) {
    const struct {
        std::uint8_t type;
        std::uint8_t mode;
        bool kept;
    } cases[] = {
        {XCB_FOCUS_OUT, XCB_NOTIFY_MODE_GRAB, true},
        {XCB_FOCUS_IN, XCB_NOTIFY_MODE_UNGRAB, true},
        {XCB_FOCUS_IN, XCB_NOTIFY_MODE_GRAB, true},
        {XCB_FOCUS_OUT, XCB_NOTIFY_MODE_UNGRAB, true},
        {XCB_FOCUS_IN, XCB_NOTIFY_MODE_NORMAL, false},
        {XCB_FOCUS_OUT, XCB_NOTIFY_MODE_NORMAL, false},
        {XCB_FOCUS_IN, XCB_NOTIFY_MODE_WHILE_GRABBED, false},
        {XCB_FOCUS_OUT, XCB_NOTIFY_MODE_WHILE_GRABBED, false},
        {XCB_KEY_PRESS, XCB_NOTIFY_MODE_GRAB, false}, // the same byte means something else there
    };
    GrabFocusFilter filter;
    for (const auto& c : cases) {
        xcb_focus_in_event_t event{};
        event.response_type = c.type | 0x80; // sent by another client: the high bit says nothing here
        event.mode = c.mode;
        qintptr result = 0;
        EXPECT_EQ(filter.nativeEventFilter("xcb_generic_event_t", &event, &result), c.kept)
            << int(c.type) << " mode " << int(c.mode);
        EXPECT_FALSE(filter.nativeEventFilter("windows_generic_MSG", &event, &result));
    }
}

} // namespace
} // namespace lumaro::desktop
