/*
 * Carries termination signals out of the handler through a non-blocking pipe and emits them from
 * the event loop. The constructor sets up the pipe and notifier before installing any handler, and
 * the destructor puts the old handlers back before the pipe goes. The process-wide installed flag
 * admits one active instance at a time.
 */
#include "Platform/Desktop/TerminationSignals.h"

#include "Platform/System/UniqueFd.h"

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace lumaro::desktop {
namespace {

constexpr std::array<int, 3> handled{SIGTERM, SIGINT, SIGHUP};

std::atomic<int> writeEnd{-1};
std::atomic<bool> installed{false};

extern "C" void onSignal(int number) {
    // The handler can interrupt code that is about to read errno, so the value is put back.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    // Async-signal-safe; a full pipe already holds a pending quit.
    (void)!::write(writeEnd.load(), &byte, 1);
    errno = saved;
}

} // namespace

struct TerminationSignals::State {
    sys::UniqueFd readEnd;
    sys::UniqueFd writeEnd;
    // Declared after the descriptors, so it is destroyed before the one it watches.
    std::unique_ptr<QSocketNotifier> notifier;
    std::array<struct sigaction, handled.size()> previous{};
    bool active = false;
};

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent), state_(std::make_unique<State>()) {
    bool expected = false;
    // Test and set in one step, so two instances cannot both claim the handlers.
    if (!installed.compare_exchange_strong(expected, true)) {
        return;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        installed = false;
        return;
    }
    state_->readEnd = sys::UniqueFd(fds[0]);
    state_->writeEnd = sys::UniqueFd(fds[1]);
    writeEnd = fds[1];
    state_->notifier = std::make_unique<QSocketNotifier>(fds[0], QSocketNotifier::Read);
    connect(state_->notifier.get(), &QSocketNotifier::activated, this, [this] {
        unsigned char bytes[16];
        ssize_t count = 0;
        // Emptied until read has nothing left; the non-blocking pipe then returns -1 instead of
        // hanging the main thread.
        while ((count = ::read(state_->readEnd.get(), bytes, sizeof bytes)) > 0) {
            for (ssize_t i = 0; i < count; ++i) {
                emit terminationRequested(bytes[i]);
            }
        }
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < handled.size(); ++i) {
        ::sigaction(handled[i], &action, &state_->previous[i]);
    }
    state_->active = true;
}

TerminationSignals::~TerminationSignals() {
    if (!state_->active) {
        return;
    }
    for (std::size_t i = 0; i < handled.size(); ++i) {
        ::sigaction(handled[i], &state_->previous[i], nullptr);
    }
    writeEnd = -1;
    installed = false;
}

bool TerminationSignals::isActive() const {
    return state_->active;
}

} // namespace lumaro::desktop
