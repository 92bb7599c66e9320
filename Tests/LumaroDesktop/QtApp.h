#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <functional>

namespace lumaro::test {

// The one application object of a test program, made on first use (socket notifiers, D-Bus replies
// and windows need one). Kept to the end of the process.
inline QGuiApplication& qtApp() {
    static int argc = 1;
    static char name[] = "lumaro-desktop-tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QGuiApplication(argc, argv);
    return *app;
}

// Runs the event loop until `done` answers true (asked once per turn) or `ms` milliseconds pass;
// answers whether it did.
inline bool runUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (true) {
        if (done()) {
            return true;
        }
        if (clock.elapsed() >= ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// Runs the event loop for `ms` milliseconds, for checks that something does not happen.
inline void runFor(int ms) {
    runUntil([] { return false; }, ms);
}

} // namespace lumaro::test
