#pragma once

#include <QRect>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct xcb_connection_t;

namespace lumaro::desktop {

// What the floating panels and the desktop effects ask of the X server: input shapes, the sticky
// state, whether a compositor runs, and which application is in front. Works on a connection it
// does not own; `ofQt` gives Qt's own, so requests about Qt's windows reach the server after the
// requests that created them.
class X11Session final {
public:
    X11Session(xcb_connection_t* connection, int screen);

    // Qt's connection when the application runs on X11; nothing on any other platform.
    [[nodiscard]] static std::optional<X11Session> ofQt();

    // Lets the pointer reach `window` only inside `rectangles` (window coordinates); elsewhere clicks
    // and moves go to the windows below. No rectangles: the pointer passes through everywhere.
    bool setInputShape(std::uint32_t window, std::span<const QRect> rectangles) const;
    // The whole window takes the pointer again.
    bool clearInputShape(std::uint32_t window) const;

    // Shows `window` on every virtual desktop: the sticky state and the all-desktops number, since window
    // managers differ in which they honour. Works before and after the window is mapped; a window manager
    // forgets both when the window is hidden, so call it after each show.
    bool setSticky(std::uint32_t window) const;

    // Whether the window manager has let go of a hidden `window`: it sits on the root again and its
    // WM_STATE is gone or says withdrawn. Until then, showing it again as an unmanaged window races with
    // the window manager still taking it down.
    [[nodiscard]] bool isWithdrawn(std::uint32_t window) const;

    // Whether a compositing manager owns the screen (so translucent margins and shadows can be drawn).
    [[nodiscard]] bool compositorRunning() const;

    // The class part of WM_CLASS of the window the window manager calls active; nothing when no window
    // is active, the window manager does not say, or the window has no class.
    [[nodiscard]] std::optional<std::string> activeWindowClass() const;
    // Whether the active window is one of the desktop's own docks or desktop backgrounds.
    [[nodiscard]] bool activeWindowIsDesktopShell() const;

    // The window the window manager calls active; nothing when none is or the window manager does
    // not say.
    [[nodiscard]] std::optional<std::uint32_t> activeWindowId() const;
    // Asks the window manager to give `window` the keyboard, on behalf of `requestor` (the window of
    // ours that has it now).
    bool activate(std::uint32_t window, std::uint32_t requestor) const;

private:
    xcb_connection_t* connection_;
    int screen_;
};

// The name of the application in front for the model: the active window's class, except the desktop's
// own shell, panels, screenshot tools, screen lockers and launchers, and this application itself
// (`ownClass`); these, and a session without an active window, answer nothing.
[[nodiscard]] std::optional<std::string> frontApplicationName(const X11Session& session,
                                                              const std::string& ownClass);

// Whether a window class belongs to the desktop itself (compared without regard to letter case).
[[nodiscard]] bool isDesktopShellClass(const std::string& windowClass);

} // namespace lumaro::desktop
