// Starts a program and times it to its tray icon, for bench/app.sh: from just before the program is
// started to the moment one of its windows (by _NET_WM_PID) sits viewable inside the tray host's
// panel. Asking the X server itself every millisecond keeps the figure within a millisecond or two,
// where a shell loop of xdotool and xwininfo would add tens of them. The program is left running.
//   tray_wait <timeout-ms> <program> [arguments...]     prints "<pid> <milliseconds>"
// The program's own output goes to the error stream.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> owned(T* reply) {
    return Reply<T>(reply, &std::free);
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto reply = owned(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::vector<xcb_window_t> children(xcb_connection_t* c, xcb_window_t window) {
    auto reply = owned(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!reply) return {};
    const xcb_window_t* first = xcb_query_tree_children(reply.get());
    return {first, first + xcb_query_tree_children_length(reply.get())};
}

// WM_CLASS holds the instance and the class, each ending in a zero byte.
bool isTrayPanel(xcb_connection_t* c, xcb_window_t window) {
    auto reply = owned(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr));
    if (!reply) return false;
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const std::string value(bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    return value == std::string("panel\0trayer\0", 13);
}

std::optional<xcb_window_t> findPanel(xcb_connection_t* c, xcb_window_t window, int depth) {
    if (isTrayPanel(c, window)) return window;
    if (depth == 0) return std::nullopt;
    for (const xcb_window_t child : children(c, window)) {
        if (auto found = findPanel(c, child, depth - 1)) return found;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> pidOf(xcb_connection_t* c, xcb_window_t window, xcb_atom_t pidAtom) {
    auto reply = owned(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) != 4) return std::nullopt;
    std::uint32_t pid = 0;
    std::memcpy(&pid, xcb_get_property_value(reply.get()), sizeof pid);
    return pid;
}

bool viewable(xcb_connection_t* c, xcb_window_t window) {
    auto reply = owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool iconInside(xcb_connection_t* c, xcb_window_t window, pid_t pid, xcb_atom_t pidAtom) {
    for (const xcb_window_t child : children(c, window)) {
        if (pidOf(c, child, pidAtom) == static_cast<std::uint32_t>(pid) && viewable(c, child)) return true;
        if (iconInside(c, child, pid, pidAtom)) return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <timeout-ms> <program> [arguments...]\n", argv[0]);
        return 2;
    }
    const auto timeout = std::chrono::milliseconds(std::atol(argv[1]));
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "tray_wait: no X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto panel = findPanel(c, root, 3);
    if (!panel) {
        std::fprintf(stderr, "tray_wait: no tray host (trayer) on the display\n");
        return 1;
    }
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    (void)fcntl(xcb_get_file_descriptor(c), F_SETFD, FD_CLOEXEC);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        // Its output goes with ours to the error stream, so a caller reading our answer through a pipe
        // is not kept waiting by the program it leaves running.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execvp(argv[2], argv + 2);
        std::perror("tray_wait: starting the program");
        _exit(127);
    }
    while (!iconInside(c, *panel, pid, pidAtom)) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "tray_wait: %s ended before its tray icon was shown\n", argv[2]);
            return 1;
        }
        if (std::chrono::steady_clock::now() - start > timeout) {
            std::fprintf(stderr, "tray_wait: no tray icon from %s in time\n", argv[2]);
            kill(pid, SIGTERM);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    std::printf("%d %.0f\n", static_cast<int>(pid), elapsed.count());
    xcb_disconnect(c);
    return 0;
}
