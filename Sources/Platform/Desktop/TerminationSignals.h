#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace lumaro::desktop {

// SIGTERM (the session ending or `kill`), SIGINT (Ctrl+C in a terminal) and SIGHUP (logout, the
// terminal closing) become a Qt signal on the main thread, so the application quits the normal way
// and writes what it has not saved yet. One instance per process; the previous handlers come back
// when it goes.
//
// A signal handler writes the signal's number into a pipe that a socket notifier watches. A signal
// fd would need the signals blocked in every thread, and Qt starts threads of its own (D-Bus, the
// X connection's reader) before the application could block them.
class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Whether the handlers are installed (a second instance, or a failed pipe, installs none).
    [[nodiscard]] bool isActive() const;

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace lumaro::desktop
