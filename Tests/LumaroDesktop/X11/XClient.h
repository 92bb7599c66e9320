#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <xcb/xcb.h>

namespace lumaro::test {

// Another program on the test's X server: holds grabs, owns selections and shows windows of its own.
class XClient final {
public:
    XClient();
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    [[nodiscard]] xcb_connection_t* connection() const { return connection_; }
    [[nodiscard]] xcb_window_t root() const { return root_; }
    [[nodiscard]] xcb_atom_t atom(std::string_view name) const;

    // Whether the server accepted a passive grab of `keysym` with `modifiers` on the root window.
    [[nodiscard]] bool grabKey(std::uint32_t keysym, std::uint16_t modifiers);
    void ungrabKey(std::uint32_t keysym, std::uint16_t modifiers);
    [[nodiscard]] xcb_keycode_t keycode(std::uint32_t keysym) const;
    // The symbols on one key, and setting them: the server tells every client that the keyboard
    // mapping changed, even when the symbols are the ones it had.
    [[nodiscard]] std::vector<std::uint32_t> keySymbols(xcb_keycode_t keycode) const;
    void setKeySymbols(xcb_keycode_t keycode, const std::vector<std::uint32_t>& keysyms);

    enum Management { managed, unmanaged };
    // A mapped top-level window with WM_CLASS "<instance>\0<windowClass>\0", listening for button presses;
    // unmanaged, the window manager leaves it alone (override-redirect).
    xcb_window_t showWindow(const std::string& windowClass, int x, int y, int width, int height,
                            Management management = managed);
    // Whether `window` got a button press since the last call.
    [[nodiscard]] bool takeButtonPress(xcb_window_t window);

    // The 32-bit values of a property (atoms, windows, cardinals).
    [[nodiscard]] std::vector<std::uint32_t> longs(xcb_window_t window, std::string_view property) const;

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    std::vector<xcb_window_t> pressed_;
};

// Waits (up to five seconds) until a window manager runs on the display.
[[nodiscard]] bool waitForWindowManager(XClient& client);

// Runs xdotool with `arguments`; answers whether it succeeded.
bool xdotool(const std::vector<std::string>& arguments);

} // namespace lumaro::test
