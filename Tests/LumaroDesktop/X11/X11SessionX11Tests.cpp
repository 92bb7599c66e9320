/*
 * Tests X11Session against a live X server and window manager: the active window's class, the
 * compositor check, input shapes and sticky windows. XClient, on a second connection, plays the
 * other programs: it shows windows, changes properties of the root window and reads back what the
 * server holds. The window manager acts in its own time, so the tests wait with runUntil, which
 * also keeps Qt's events moving, before they check what depends on it.
 */
#include "Platform/Desktop/X11Session.h"
#include "QtApp.h"
#include "X11/XClient.h"

#include <QMouseEvent>
#include <QRasterWindow>
#include <algorithm>
#include <gtest/gtest.h>
#include <xcb/shape.h>

namespace lumaro::desktop {
namespace {

using test::runFor;
using test::runUntil;
using test::XClient;
using test::xdotool;

class X11SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::qtApp();
        ASSERT_EQ(xcb_connection_has_error(other.connection()), 0) << "no X server";
        ASSERT_TRUE(test::waitForWindowManager(other));
        auto qt = X11Session::ofQt();
        ASSERT_TRUE(qt.has_value()) << "Qt does not run on X11";
        session.emplace(*qt);
    }

    // Asks the window manager to activate `window` until it says it did.
    [[nodiscard]] bool activate(xcb_window_t window) {
        // Each turn looks at the root property first and sends a request only while it does not
        // name this window. The 100 ms give the window manager time to act before the next look. A
        // missing property reads as an empty vector and so counts as not active.
        return runUntil([&] {
            if (other.longs(other.root(), "_NET_ACTIVE_WINDOW") == std::vector<std::uint32_t>{window}) {
                return true;
            }
            (void)xdotool({"windowactivate", std::to_string(window)});
            runFor(100);
            return false;
        });
    }

    [[nodiscard]] bool switchToDesktop(std::uint32_t number) {
        // The window manager switches after it gets xdotool's request, so the root property is
        // awaited too.
        return xdotool({"set_desktop", std::to_string(number)}) && runUntil([&] {
                   return other.longs(other.root(), "_NET_CURRENT_DESKTOP") == std::vector{number};
               });
    }

    XClient other;
    std::optional<X11Session> session;
};

TEST_F(X11SessionTest, TheFrontApplicationIsTheActiveWindowsClassUnlessItIsTheDesktopsOwn) {
    struct Case {
        std::string windowClass;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"LumaroProbe", "LumaroProbe"},     {"plasmashell", std::nullopt}, // the desktop's shell
        {"Gnome-screenshot", std::nullopt}, // a screenshot tool, whatever its letter case
        {"xfce4-panel", std::nullopt},      {"Lumaro", std::nullopt}, // this application itself
    };
    for (const auto& c : cases) {
        // Windows of earlier cases stay open at the same place, so each new one has to be made
        // active before it is asked about.
        const auto window = other.showWindow(c.windowClass, 100, 100, 200, 150);
        ASSERT_TRUE(activate(window)) << c.windowClass;
        // The session reports the class as it is in every case; leaving out the desktop's own
        // windows is up to frontApplicationName.
        EXPECT_EQ(session->activeWindowClass(), c.windowClass);
        EXPECT_EQ(frontApplicationName(*session, "Lumaro"), c.expected) << c.windowClass;
    }
}

TEST_F(X11SessionTest, NoActiveWindowMeansNoFrontApplication) {
    const auto window = other.showWindow("LumaroProbe", 100, 100, 200, 150);
    ASSERT_TRUE(activate(window));
    // Checked first, so the empty answer further down is known to come from the deleted property.
    ASSERT_TRUE(frontApplicationName(*session, "Lumaro").has_value());
    // As on a session whose window manager keeps no active window.
    xcb_delete_property(other.connection(), other.root(), other.atom("_NET_ACTIVE_WINDOW"));
    xcb_flush(other.connection());
    // The deletion went out on the other connection, so the session may see the old value for a
    // moment.
    EXPECT_TRUE(runUntil([&] { return !session->activeWindowClass().has_value(); }));
    EXPECT_EQ(frontApplicationName(*session, "Lumaro"), std::nullopt);
}

TEST_F(X11SessionTest, ACompositorIsTheOwnerOfTheScreensCompositingSelection) {
    // Holds only on a server where no real compositor runs.
    EXPECT_FALSE(session->compositorRunning());
    const auto window = other.showWindow("compositor", 0, 0, 1, 1);
    // The selection's name ends in the screen number, here screen 0. The server drops the
    // ownership when the window goes, which happens at the latest when the client disconnects, so
    // the claim does not outlive the test.
    xcb_set_selection_owner(other.connection(), window, other.atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
    xcb_flush(other.connection());
    EXPECT_TRUE(runUntil([&] { return session->compositorRunning(); }));
}

// A panel window of Qt's, its pointer input limited to one card.
class Panel final : public QRasterWindow {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* /*event*/) override { ++presses; }
};

TEST_F(X11SessionTest, TheInputShapeLetsClicksOutsideItsRectanglesThrough) {
    // Both windows unmanaged, so only the shape decides where a click goes, not the window manager's
    // stacking or its click-to-focus.
    const auto below = other.showWindow("Below", 0, 0, 1280, 800, XClient::unmanaged);

    Panel panel;
    panel.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    panel.setGeometry(100, 100, 300, 200);
    panel.show();
    ASSERT_TRUE(runUntil([&] { return panel.isExposed(); }, 10000));
    const auto window = static_cast<std::uint32_t>(panel.winId());
    // The rectangles are in the window's own coordinates. The first covers x 200 to 299 and y 120
    // to 199, so of the points clicked below (250, 150) lies on it, while (50, 50) lies on neither
    // card.
    const QRect cards[] = {QRect(200, 120, 100, 80), QRect(0, 0, 10, 10)};
    ASSERT_TRUE(session->setInputShape(window, cards));

    // The server holds exactly those rectangles as the window's input shape.
    auto* c = other.connection();
    std::unique_ptr<xcb_shape_get_rectangles_reply_t, decltype(&std::free)> reply{
        xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, window, XCB_SHAPE_SK_INPUT), nullptr),
        &std::free};
    ASSERT_TRUE(reply);
    std::vector<QRect> shape;
    const auto* rects = xcb_shape_get_rectangles_rectangles(reply.get());
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++i) {
        shape.emplace_back(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    }
    // The server may return the rectangles in another order than they were given. Sorting by x is
    // enough here, since the two start at 0 and 200.
    std::sort(shape.begin(), shape.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
    EXPECT_EQ(shape, (std::vector<QRect>{QRect(0, 0, 10, 10), QRect(200, 120, 100, 80)}));
    runFor(300); // the window manager copies the shape onto its frame

    // A click on the panel's transparent part reaches the window below; one on a card reaches the panel.
    const auto click = [](QPoint p) {
        // With --sync xdotool waits for the pointer to move, so the click does not land at the old
        // place.
        return xdotool({"mousemove", "--sync", std::to_string(p.x()), std::to_string(p.y()), "click", "1"});
    };
    ASSERT_TRUE(click(panel.mapToGlobal(QPoint(50, 50))));
    EXPECT_TRUE(runUntil([&] { return other.takeButtonPress(below); }));
    EXPECT_EQ(panel.presses, 0);
    ASSERT_TRUE(click(panel.mapToGlobal(QPoint(250, 150))));
    EXPECT_TRUE(runUntil([&] { return panel.presses == 1; }));
    // The first press was taken out of the client's list above, so one found here would mean that
    // the click on the card also reached the window below.
    EXPECT_FALSE(other.takeButtonPress(below));

    // Cleared, the whole panel takes the pointer again.
    ASSERT_TRUE(session->clearInputShape(window));
    reply.reset(
        xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, window, XCB_SHAPE_SK_INPUT), nullptr));
    ASSERT_TRUE(reply);
    ASSERT_EQ(xcb_shape_get_rectangles_rectangles_length(reply.get()), 1);
    // A window without an input shape of its own is reported as one rectangle of its full size.
    const auto whole = xcb_shape_get_rectangles_rectangles(reply.get())[0];
    EXPECT_EQ(QRect(whole.x, whole.y, whole.width, whole.height), QRect(0, 0, 300, 200));
}

// Viewable means that the window and all its ancestors are mapped. A window manager may hide a
// window by unmapping only the frame around it, and this notices that too. No reply, as for a
// destroyed window, counts as not viewable.
[[nodiscard]] bool viewable(XClient& client, xcb_window_t window) {
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply{
        xcb_get_window_attributes_reply(client.connection(),
                                        xcb_get_window_attributes(client.connection(), window), nullptr),
        &std::free};
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

TEST_F(X11SessionTest, APanelMadeStickyBeforeOrAfterItIsShownStaysOnScreenOnEveryDesktop) {
    enum class When { beforeShow, rightAfterShow, onceShown };
    for (const When when : {When::beforeShow, When::rightAfterShow, When::onceShown}) {
        SCOPED_TRACE(when == When::beforeShow       ? "made sticky before it is shown"
                     : when == When::rightAfterShow ? "made sticky while the window manager takes it on"
                                                    : "made sticky once it shows");
        ASSERT_TRUE(switchToDesktop(0));
        // The control window: when it vanishes after the switch, the desktop change has really
        // taken effect, and only then does the panel's staying visible prove anything.
        const auto ordinary = other.showWindow("Ordinary", 400, 400, 100, 100);
        Panel panel;
        panel.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        panel.setGeometry(50, 50, 100, 100);
        // Makes the native window without showing it, so there is an id to make sticky before the
        // window is mapped.
        panel.create();
        const auto window = static_cast<std::uint32_t>(panel.winId());
        if (when == When::beforeShow) {
            ASSERT_TRUE(session->setSticky(window));
        }
        panel.show();
        if (when == When::rightAfterShow) {
            ASSERT_TRUE(session->setSticky(window));
        }
        ASSERT_TRUE(runUntil([&] { return viewable(other, window) && viewable(other, ordinary); }, 10000));
        if (when == When::onceShown) {
            ASSERT_TRUE(session->setSticky(window));
        }
        EXPECT_TRUE(runUntil([&] {
            // In _NET_WM_DESKTOP this value means all desktops.
            return other.longs(window, "_NET_WM_DESKTOP") == std::vector<std::uint32_t>{0xffffffff};
        }));

        // On another desktop the ordinary window is gone and the panel is still there.
        ASSERT_TRUE(switchToDesktop(1));
        EXPECT_TRUE(runUntil([&] { return !viewable(other, ordinary); }));
        EXPECT_TRUE(viewable(other, window));
        xcb_destroy_window(other.connection(), ordinary);
    }
}

} // namespace
} // namespace lumaro::desktop
