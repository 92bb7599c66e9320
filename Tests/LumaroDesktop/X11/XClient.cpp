/*
 * An X client on its own xcb connection, for tests that need another program on the display, with
 * helpers that wait for a window manager and run xdotool. xcb only queues a request, so the
 * methods that change keys, grabs or windows end in a round trip: once a later request is
 * answered, the server has handled the earlier ones. Button presses read from the connection are
 * kept until the window they belong to is asked about.
 */
#include "X11/XClient.h"

#include "QtApp.h"

#include <QProcess>
#include <QStringList>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb_keysyms.h>

namespace lumaro::test {
namespace {

// xcb allocates replies and errors with malloc and leaves them to the caller, so they are released
// with free.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

} // namespace

XClient::XClient() : connection_(xcb_connect(nullptr, nullptr)) {
    // xcb_connect returns a connection object even when it fails, so the state has to be asked
    // for, and the destructor disconnects in both cases.
    if (xcb_connection_has_error(connection_) == 0) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
}

XClient::~XClient() {
    xcb_disconnect(connection_);
}

xcb_atom_t XClient::atom(std::string_view name) const {
    // The 0 asks the server to create the atom if nobody has used the name yet, so 0 comes back
    // only when the request fails.
    Reply<xcb_intern_atom_reply_t> reply{
        xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr),
        &std::free};
    return reply ? reply->atom : 0;
}

xcb_keycode_t XClient::keycode(std::uint32_t keysym) const {
    // The table is read anew on each call, since setKeySymbols or another client may have changed
    // the mapping. The first of several matching keys wins, and 0 means that no key carries the
    // symbol.
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const xcb_keycode_t code = codes != nullptr ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    return code;
}

std::vector<std::uint32_t> XClient::keySymbols(xcb_keycode_t keycode) const {
    Reply<xcb_get_keyboard_mapping_reply_t> reply{
        xcb_get_keyboard_mapping_reply(connection_, xcb_get_keyboard_mapping(connection_, keycode, 1),
                                       nullptr),
        &std::free};
    if (!reply) {
        return {};
    }
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply.get());
    // Includes the empty positions, so handing the result back to setKeySymbols leaves the mapping
    // as it was.
    return {symbols, symbols + reply->keysyms_per_keycode};
}

void XClient::setKeySymbols(xcb_keycode_t keycode, const std::vector<std::uint32_t>& keysyms) {
    xcb_change_keyboard_mapping(connection_, 1, keycode, static_cast<std::uint8_t>(keysyms.size()),
                                keysyms.data());
    Reply<xcb_get_input_focus_reply_t> sync{
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr), &std::free};
}

bool XClient::grabKey(std::uint32_t keysym, std::uint16_t modifiers) {
    const auto cookie = xcb_grab_key_checked(connection_, 1, root_, modifiers, keycode(keysym),
                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    // The server answers with an error when another client holds the same key and modifiers. The
    // check waits for that answer, so no further round trip is needed.
    Reply<xcb_generic_error_t> error{xcb_request_check(connection_, cookie), &std::free};
    return !error;
}

void XClient::ungrabKey(std::uint32_t keysym, std::uint16_t modifiers) {
    xcb_ungrab_key(connection_, keycode(keysym), root_, modifiers);
    Reply<xcb_get_input_focus_reply_t> sync{
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr), &std::free};
}

xcb_window_t XClient::showWindow(const std::string& windowClass, int x, int y, int width, int height,
                                 Management management) {
    const xcb_window_t window = xcb_generate_id(connection_);
    // The values have to stand in the order of their mask bits: background, override-redirect,
    // event mask. Override-redirect 1 keeps the window manager from managing the window.
    const std::uint32_t values[] = {0xffffffff, management == unmanaged ? 1U : 0U,
                                    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                      values);
    // WM_CLASS holds two strings, instance and class, each ended by a zero byte. For "Below" that
    // makes 5 + 1 + 5 + 1 = 12 bytes.
    std::string wmClass = "probe";
    wmClass.push_back('\0');
    wmClass += windowClass;
    wmClass.push_back('\0');
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(wmClass.size()), wmClass.data());
    // Placed where asked, not where the window manager would choose.
    std::uint32_t hints[18] = {};
    hints[0] = 1U | 2U; // USPosition, USSize
    hints[1] = static_cast<std::uint32_t>(x);
    hints[2] = static_cast<std::uint32_t>(y);
    hints[3] = static_cast<std::uint32_t>(width);
    hints[4] = static_cast<std::uint32_t>(height);
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    // Asks for the keyboard, as ordinary applications do.
    const std::uint32_t wmHints[9] = {1U, 1U}; // InputHint, input
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                        9, wmHints);
    xcb_map_window(connection_, window);
    // Mapped before anything the test does next, on any connection.
    Reply<xcb_get_input_focus_reply_t> sync{
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr), &std::free};
    return window;
}

bool XClient::takeButtonPress(xcb_window_t window) {
    // Empties the event queue without blocking, so a caller has to repeat the call until the press
    // arrives. Presses on other windows are kept for later calls, other events are dropped.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        // The top bit only marks events sent by another client, so it is masked off before
        // comparing.
        if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS) {
            pressed_.push_back(reinterpret_cast<xcb_button_press_event_t*>(event)->event);
        }
        std::free(event);
    }
    for (auto it = pressed_.begin(); it != pressed_.end(); ++it) {
        if (*it == window) {
            // One call uses up one press: two clicks on a window answer true twice.
            pressed_.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<std::uint32_t> XClient::longs(xcb_window_t window, std::string_view property) const {
    Reply<xcb_get_property_reply_t> reply{
        xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, atom(property), XCB_ATOM_ANY, 0, 1024),
            nullptr),
        &std::free};
    std::vector<std::uint32_t> out;
    // A missing property has format 0 and gives an empty vector, as does one of 8-bit or 16-bit
    // items.
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        // The length is in bytes, so 8 bytes make two values.
        out.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
    }
    return out;
}

bool waitForWindowManager(XClient& client) {
    if (!runUntil([&] { return !client.longs(client.root(), "_NET_SUPPORTING_WM_CHECK").empty(); }, 10000)) {
        return false;
    }
    // The window manager announces itself before it has finished starting, and a window mapped
    // meanwhile can be lost on the way; asked again until one is mapped, it is at work.
    auto* c = client.connection();
    const auto probe = client.showWindow("Probe", 0, 0, 10, 10);
    int turns = 0;
    const bool mapped = runUntil(
        [&] {
            Reply<xcb_get_window_attributes_reply_t> reply{
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, probe), nullptr), &std::free};
            if (reply && reply->map_state == XCB_MAP_STATE_VIEWABLE) {
                return true;
            }
            // A turn sleeps at least 5 ms, so the window is asked for again after 100 ms at the
            // earliest.
            if (++turns % 20 == 0) {
                xcb_map_window(c, probe);
                xcb_flush(c);
            }
            return false;
        },
        10000);
    // Removed on failure too, so the probe does not stay among the test's windows.
    xcb_destroy_window(c, probe);
    xcb_flush(c);
    return mapped;
}

bool xdotool(const std::vector<std::string>& arguments) {
    QStringList list;
    for (const auto& a : arguments) {
        list << QString::fromStdString(a);
    }
    QProcess process;
    process.start(QStringLiteral("xdotool"), list);
    // Blocks without running the event loop, so Qt handles what xdotool caused only in a later
    // runUntil or runFor. Also false when the program cannot be started.
    if (!process.waitForFinished(10000)) {
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace lumaro::test
