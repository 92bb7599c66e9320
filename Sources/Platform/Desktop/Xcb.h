#pragma once

// Small helpers over xcb for the files of this folder. Includes xcb itself, so it stays out of the
// headers other layers include.

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <xcb/xcb.h>

namespace lumaro::desktop::xcb {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// xcb hands out replies and errors allocated with malloc.
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// The atom of `name`, or XCB_ATOM_NONE when the server did not answer.
[[nodiscard]] xcb_atom_t atom(xcb_connection_t* connection, std::string_view name, bool onlyIfExists = false);

// The root window of screen `number`, or XCB_WINDOW_NONE when there is no such screen.
[[nodiscard]] xcb_window_t rootWindow(xcb_connection_t* connection, int number);

// The whole value of a property (up to 64 KiB), or nothing when the window or the property is
// missing or of another type (`type` XCB_ATOM_ANY accepts any).
[[nodiscard]] std::optional<std::string> property(xcb_connection_t* connection, xcb_window_t window,
                                                  xcb_atom_t name, xcb_atom_t type);

} // namespace lumaro::desktop::xcb
