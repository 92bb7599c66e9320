/*
 * Each request is sent and its reply awaited at once, so `atom` and `property` each cost a round
 * trip to the server, while the root lookup reads the setup data xcb already holds. Errors are not
 * collected, so a failed request shows only as a null reply.
 */
#include "Platform/Desktop/Xcb.h"

namespace lumaro::desktop::xcb {

xcb_atom_t atom(xcb_connection_t* connection, std::string_view name, bool onlyIfExists) {
    const auto cookie = xcb_intern_atom(connection, onlyIfExists ? 1 : 0,
                                        static_cast<std::uint16_t>(name.size()), name.data());
    const Reply<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(connection, cookie, nullptr)};
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

xcb_window_t rootWindow(xcb_connection_t* connection, int number) {
    auto it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it)) {
        if (i == number) {
            return it.data->root;
        }
    }
    return XCB_WINDOW_NONE;
}

std::optional<std::string> property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                                    xcb_atom_t type) {
    // Counted in 4-byte units: 16384 × 4 = 65536 bytes.
    constexpr std::uint32_t longs = 16384; // 64 KiB, far more than any property read here
    const auto cookie = xcb_get_property(connection, 0, window, name, type, 0, longs);
    const Reply<xcb_get_property_reply_t> reply{xcb_get_property_reply(connection, cookie, nullptr)};
    // On a type mismatch the server still replies, with the actual type and no data, so a null
    // check alone would pass a mismatch off as an empty value.
    if (!reply || reply->type == XCB_ATOM_NONE || (type != XCB_ATOM_ANY && reply->type != type)) {
        return std::nullopt;
    }
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get());
    return std::string(data, static_cast<std::size_t>(length > 0 ? length : 0));
}

} // namespace lumaro::desktop::xcb
