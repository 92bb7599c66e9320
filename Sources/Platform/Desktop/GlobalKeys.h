#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lumaro::desktop {

enum class GrabStatus {
    registered, // the combination is ours and its action runs on each press
    taken,      // another program holds it (or another grab of ours does)
    unknownKey, // the key code means nothing on X11
    noDisplay,  // the X connection is gone
};

// Key combinations that work whatever window has the keyboard: passive grabs on the root window.
//
// The grabs live on a connection of their own, read through a socket notifier on the main thread,
// rather than on Qt's connection: a grab another program already holds comes back as an error to
// the very request that asked for it (Qt's connection would log it from its reader thread and lose
// which grab failed), and key events for the root window never pass through Qt's window handling.
class GlobalKeys final : public QObject {
    Q_OBJECT

public:
    // One registered combination. Releasing it gives the combination back to the desktop.
    class Grab final {
    public:
        ~Grab();
        Grab(const Grab&) = delete;
        Grab& operator=(const Grab&) = delete;

        [[nodiscard]] GrabStatus status() const;
        [[nodiscard]] bool registered() const { return status() == GrabStatus::registered; }

    private:
        friend class GlobalKeys;
        Grab(GlobalKeys* owner, std::uint64_t id) : owner_(owner), id_(id) {}
        QPointer<GlobalKeys> owner_;
        std::uint64_t id_;
    };

    // A connection to the X server `display` (empty: the session's display); nothing when there is
    // no X server to talk to.
    [[nodiscard]] static std::unique_ptr<GlobalKeys> open(const std::string& display = {});
    ~GlobalKeys() override;

    // Grabs the saved key code and modifier bits, also with Caps Lock and Num Lock on. `action` runs on
    // the main thread once per press: the server's repeats of a held key are dropped. The answer is
    // kept even when the grab failed; its status says why.
    [[nodiscard]] std::unique_ptr<Grab> grab(std::uint32_t keyCode, std::uint32_t modifiers,
                                             std::function<void()> action);

    // Gives every combination back while the user types a new shortcut, so that it reaches the
    // window that records it; `resume` grabs them again.
    void suspend();
    void resume();
    [[nodiscard]] bool isSuspended() const;

Q_SIGNALS:
    // A grab's status changed after it was made: lost or regained on resume, or after the keyboard
    // mapping changed.
    void statusChanged();

private:
    struct State;
    explicit GlobalKeys(std::unique_ptr<State> state);
    [[nodiscard]] GrabStatus statusOf(std::uint64_t id) const;
    void release(std::uint64_t id);
    void readEvents();
    void scheduleRead();

    std::unique_ptr<State> state_;
};

} // namespace lumaro::desktop
