/*
 * Talks to the X server and the window manager over a connection it is given: it shapes where a
 * window takes input, makes windows sticky, activates them and finds out which application is in
 * front. Questions are answered by reading window properties, which longs() turns into 32-bit
 * values. Changes go out as checked requests, directly or as client messages through
 * sendToWindowManager(), and succeeded() waits for the server's verdict. A true result therefore
 * means that the server accepted the request, not that the window manager acted on it.
 */
#include "Platform/Desktop/X11Session.h"

#include "Platform/Desktop/Xcb.h"

#include <QGuiApplication>
#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>
#include <xcb/shape.h>

namespace lumaro::desktop {
namespace {

// Adding, unlike toggling, leaves a window that is already sticky as it is, so setSticky can be
// repeated.
constexpr std::uint32_t netWmStateAdd = 1;
constexpr std::uint32_t sourceApplication = 1;
constexpr std::uint32_t allDesktops = 0xffffffff;

// Window classes of the desktops' own shells, panels and docks, screenshot tools, screen lockers,
// notification windows and launchers. None of them is where the user's file came from.
constexpr std::string_view desktopShellClasses[] = {
    // shells and desktop backgrounds
    "gnome-shell",
    "plasmashell",
    "cinnamon",
    "xfdesktop",
    "nemo-desktop",
    "pcmanfm-desktop",
    "ding",
    "desktop_window",
    "budgie-wm",
    // panels and docks
    "xfce4-panel",
    "mate-panel",
    "lxqt-panel",
    "lxpanel",
    "budgie-panel",
    "plank",
    "docky",
    "cairo-dock",
    "latte-dock",
    "tint2",
    "polybar",
    "trayer",
    "stalonetray",
    // screenshot tools
    "gnome-screenshot",
    "spectacle",
    "xfce4-screenshooter",
    "mate-screenshot",
    "flameshot",
    "ksnip",
    // screen lockers and the login screen
    "gnome-screensaver",
    "kscreenlocker_greet",
    "xfce4-screensaver",
    "mate-screensaver",
    "cinnamon-screensaver",
    "light-locker",
    "xscreensaver",
    "i3lock",
    "xsecurelock",
    "lightdm-gtk-greeter",
    // notifications, launchers and the task switcher
    "xfce4-notifyd",
    "dunst",
    "notify-osd",
    "krunner",
    "xfce4-appfinder",
    "ulauncher",
    "albert",
    "kwin_x11",
};

// Folds only ASCII letters, whatever the locale; other bytes must match exactly. The size check
// comes first because std::equal reads as many characters from b as a has.
[[nodiscard]] bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

// Reads a property's bytes as 32-bit values. A missing property gives an empty list, and bytes
// that do not fill a value are dropped: 10 bytes give 2 values. The copy avoids reading through a
// pointer that may not be aligned for them.
[[nodiscard]] std::vector<std::uint32_t> longs(const std::optional<std::string>& value) {
    std::vector<std::uint32_t> out;
    if (value) {
        out.resize(value->size() / sizeof(std::uint32_t));
        std::memcpy(out.data(), value->data(), out.size() * sizeof(std::uint32_t));
    }
    return out;
}

// Works only for requests made with a _checked call; errors of the others arrive in the event
// queue instead. It waits for the server, so each use costs a round trip.
[[nodiscard]] bool succeeded(xcb_connection_t* connection, xcb_void_cookie_t cookie) {
    const xcb::Reply<xcb_generic_error_t> error{xcb_request_check(connection, cookie)};
    return !error;
}

// Asks the window manager to change a mapped window, the way every client has to.
bool sendToWindowManager(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
                         xcb_atom_t type, const std::array<std::uint32_t, 4>& data) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    // Format 32 makes the data five 32-bit words, swapped by the server if the receiver's byte
    // order differs. Callers fill four of them; the fifth stays 0 from the initialisation above.
    message.format = 32;
    message.window = window;
    message.type = type;
    std::copy(data.begin(), data.end(), message.data.data32);
    // Sent to the root window with these masks because the window manager listens there for them;
    // sent to the window itself, the message would reach only the client that owns it.
    const auto cookie = xcb_send_event_checked(
        connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&message));
    return succeeded(connection, cookie);
}

} // namespace

X11Session::X11Session(xcb_connection_t* connection, int screen) : connection_(connection), screen_(screen) {}

std::optional<X11Session> X11Session::ofQt() {
    auto* app = qGuiApp;
    if (app == nullptr) {
        return std::nullopt;
    }
    // Null when Qt runs on another platform than X11, so callers get no session there.
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return std::nullopt;
    }
    // Qt puts its windows on the first screen of the display; one display with several screens has
    // not been seen in the wild for years.
    return X11Session(x11->connection(), 0);
}

// Replaces the window's input region with the given rectangles, relative to its top left corner.
// Clicks elsewhere go to whatever lies below, and an empty list lets every click through.
// Positions must fit signed 16 bits and sizes unsigned 16 bits, as X stores them.
bool X11Session::setInputShape(std::uint32_t window, std::span<const QRect> rectangles) const {
    // Owned by the connection's cache, so it must not be freed, unlike the replies held in
    // xcb::Reply.
    const auto* shape = xcb_get_extension_data(connection_, &xcb_shape_id);
    if (shape == nullptr || shape->present == 0) {
        return false;
    }
    std::vector<xcb_rectangle_t> rects;
    rects.reserve(rectangles.size());
    for (const QRect& r : rectangles) {
        // An empty QRect can have a negative width, which would turn into a huge one in the
        // unsigned cast: -1 becomes 65535.
        if (r.isEmpty()) {
            continue;
        }
        rects.push_back({static_cast<std::int16_t>(r.x()), static_cast<std::int16_t>(r.y()),
                         static_cast<std::uint16_t>(r.width()), static_cast<std::uint16_t>(r.height())});
    }
    const auto cookie = xcb_shape_rectangles_checked(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                                                     XCB_CLIP_ORDERING_UNSORTED, window, 0, 0,
                                                     static_cast<std::uint32_t>(rects.size()), rects.data());
    return succeeded(connection_, cookie);
}

// Removes the input shape, so the window takes input over its default region again. Passing no
// rectangles to setInputShape does the opposite: it leaves a shape that takes no input at all.
bool X11Session::clearInputShape(std::uint32_t window) const {
    const auto* shape = xcb_get_extension_data(connection_, &xcb_shape_id);
    if (shape == nullptr || shape->present == 0) {
        return false;
    }
    const auto cookie = xcb_shape_mask_checked(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, window, 0,
                                               0, XCB_PIXMAP_NONE);
    return succeeded(connection_, cookie);
}

// Tells whether the window manager has let go of the window, judged first by its parent and then
// by its WM_STATE property.
bool X11Session::isWithdrawn(std::uint32_t window) const {
    const xcb::Reply<xcb_query_tree_reply_t> tree{
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr)};
    if (!tree) return true; // gone: nothing to wait for
    // A parent other than the root is usually the window manager's frame, so the window still
    // counts as managed.
    if (tree->parent != tree->root) return false;
    const xcb_atom_t wmState = xcb::atom(connection_, "WM_STATE");
    if (wmState == XCB_ATOM_NONE) return true;
    const auto state = longs(xcb::property(connection_, window, wmState, wmState));
    // The first value is the state: 1 (normal) and 3 (iconic) mean still managed, while 0 or no
    // property at all means withdrawn.
    return state.empty() || state.front() == 0; // WithdrawnState
}

// Asks for the window on every desktop in two ways, as a sticky state and as a desktop number, and
// by two routes, as properties and as messages. It returns true only if the checked requests among
// them were accepted.
bool X11Session::setSticky(std::uint32_t window) const {
    const xcb_atom_t state = xcb::atom(connection_, "_NET_WM_STATE");
    const xcb_atom_t sticky = xcb::atom(connection_, "_NET_WM_STATE_STICKY");
    const xcb_atom_t desktop = xcb::atom(connection_, "_NET_WM_DESKTOP");
    const xcb_window_t root = xcb::rootWindow(connection_, screen_);
    if (state == XCB_ATOM_NONE || sticky == XCB_ATOM_NONE || root == XCB_WINDOW_NONE) {
        return false;
    }
    const xcb::Reply<xcb_get_window_attributes_reply_t> attributes{xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr)};
    if (!attributes) {
        return false;
    }
    bool asked = true;
    if (attributes->map_state == XCB_MAP_STATE_UNMAPPED || attributes->override_redirect) {
        // A window not yet shown carries its wishes as properties, which the window manager reads when
        // it takes the window on. One the window manager never takes on (it shows on every desktop
        // anyway) carries them too, so that what it is stays readable.
        const auto states = longs(xcb::property(connection_, window, state, XCB_ATOM_ATOM));
        // Appended only when absent, so other states already on the window survive and repeated
        // calls do not pile up copies.
        if (std::find(states.begin(), states.end(), sticky) == states.end()) {
            xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window, state, XCB_ATOM_ATOM, 32, 1,
                                &sticky);
        }
        // Replaced rather than appended, since this property holds a single desktop number.
        const auto cookie = xcb_change_property_checked(connection_, XCB_PROP_MODE_REPLACE, window, desktop,
                                                        XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
        asked = succeeded(connection_, cookie);
    }
    // Asked as well when unmapped: a window shown a moment ago may already have been taken on, its
    // properties read, while the server still calls it unmapped. Window managers differ in which of
    // the two they honour: some keep a sticky state, others only put the window on every desktop.
    return sendToWindowManager(connection_, root, window, state,
                               {netWmStateAdd, sticky, 0, sourceApplication}) &&
           sendToWindowManager(connection_, root, window, desktop, {allDesktops, sourceApplication, 0, 0}) &&
           asked;
}

// A compositing manager owns a selection named after its screen, "_NET_WM_CM_S0" for screen 0, so
// having an owner is the sign that one runs. The answer holds only for this moment.
bool X11Session::compositorRunning() const {
    const xcb_atom_t selection = xcb::atom(connection_, "_NET_WM_CM_S" + std::to_string(screen_));
    if (selection == XCB_ATOM_NONE) {
        return false;
    }
    const xcb::Reply<xcb_get_selection_owner_reply_t> owner{
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection), nullptr)};
    return owner && owner->owner != XCB_WINDOW_NONE;
}

namespace {

[[nodiscard]] std::optional<xcb_window_t> activeWindow(xcb_connection_t* connection, int screen) {
    const xcb_atom_t active = xcb::atom(connection, "_NET_ACTIVE_WINDOW", true);
    const xcb_window_t root = xcb::rootWindow(connection, screen);
    if (active == XCB_ATOM_NONE || root == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    const auto windows = longs(xcb::property(connection, root, active, XCB_ATOM_WINDOW));
    // A missing property and a window of None both mean that nothing is active, so callers have
    // one case to handle.
    if (windows.empty() || windows.front() == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    return windows.front();
}

} // namespace

// For "editor", NUL, "Editor", NUL the first NUL is at 6, the rest starts at 7 and is cut at its
// own NUL, giving "Editor". A value without a NUL, or with an empty class, gives nothing.
std::optional<std::string> X11Session::activeWindowClass() const {
    const auto window = activeWindow(connection_, screen_);
    if (!window) {
        return std::nullopt;
    }
    // WM_CLASS holds the instance name and the class name, each ended by a NUL.
    const auto value = xcb::property(connection_, *window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    if (!value) {
        return std::nullopt;
    }
    const auto instanceEnd = value->find('\0');
    if (instanceEnd == std::string::npos) {
        return std::nullopt;
    }
    std::string name = value->substr(instanceEnd + 1);
    if (const auto end = name.find('\0'); end != std::string::npos) {
        name.resize(end);
    }
    if (name.empty()) {
        return std::nullopt;
    }
    return name;
}

// Goes by the declared window type, which also catches desktops and docks whose class is not in
// the list above.
bool X11Session::activeWindowIsDesktopShell() const {
    const auto window = activeWindow(connection_, screen_);
    if (!window) {
        return false;
    }
    const auto types = longs(
        xcb::property(connection_, *window, xcb::atom(connection_, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM));
    const xcb_atom_t desktop = xcb::atom(connection_, "_NET_WM_WINDOW_TYPE_DESKTOP");
    const xcb_atom_t dock = xcb::atom(connection_, "_NET_WM_WINDOW_TYPE_DOCK");
    // A window may list several types, so one match anywhere is enough; a window without the
    // property gives an empty list and false.
    return std::any_of(types.begin(), types.end(),
                       [&](std::uint32_t t) { return t == desktop || t == dock; });
}

// Compares whole names without regard to case: "Plank" matches "plank", but "plank-settings" does
// not.
bool isDesktopShellClass(const std::string& windowClass) {
    return std::any_of(std::begin(desktopShellClasses), std::end(desktopShellClasses),
                       [&](std::string_view known) { return equalIgnoringCase(known, windowClass); });
}

// Gives nothing when the front window is a desktop part or one of our own. The window type is
// checked last because it asks the server again, which a match by name saves.
std::optional<std::string> frontApplicationName(const X11Session& session, const std::string& ownClass) {
    auto name = session.activeWindowClass();
    if (!name || isDesktopShellClass(*name) || equalIgnoringCase(*name, ownClass) ||
        session.activeWindowIsDesktopShell()) {
        return std::nullopt;
    }
    return name;
}

std::optional<std::uint32_t> X11Session::activeWindowId() const {
    return activeWindow(connection_, screen_);
}

// Asks the window manager to bring the window forward; whether it gets the keyboard is the window
// manager's decision.
bool X11Session::activate(std::uint32_t window, std::uint32_t requestor) const {
    const xcb_atom_t active = xcb::atom(connection_, "_NET_ACTIVE_WINDOW");
    const xcb_window_t root = xcb::rootWindow(connection_, screen_);
    if (active == XCB_ATOM_NONE || root == XCB_WINDOW_NONE || window == XCB_WINDOW_NONE) {
        return false;
    }
    // For this message the words are the source, a time and the requestor's own active window.
    // XCB_CURRENT_TIME is 0, so no user event time is passed on.
    return sendToWindowManager(connection_, root, window, active,
                               {sourceApplication, XCB_CURRENT_TIME, requestor, 0});
}

} // namespace lumaro::desktop
