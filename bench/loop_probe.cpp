// How long the main thread of a Qt program goes without turning its event loop, for bench/app.sh.
// Preloaded into the program (LD_PRELOAD=libloop_probe.so), so nothing of it is in Lumaro itself: a
// precise timer on the main thread ticks every few milliseconds, and a tick that comes late says the
// thread was held for that long. Each stretch longer than LOOP_PROBE_REPORT_MS (default 20) is written
// to the error stream with the monotonic time it ended at, in milliseconds:
//   loop-probe: held <ms> ms until <ms since boot>
#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

constexpr int kTickMs = 5;

double monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
}

void startProbe() {
    const char* limit = std::getenv("LOOP_PROBE_REPORT_MS");
    const double reportMs = limit ? std::atof(limit) : 20;
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(kTickMs);
    // The first tick comes after the program's own set-up, which is start-up, not a held loop.
    auto last = std::make_shared<double>(0);
    QObject::connect(timer, &QTimer::timeout, [last, reportMs] {
        const double now = monotonicMs();
        if (*last > 0 && now - *last - kTickMs > reportMs)
            std::fprintf(stderr, "loop-probe: held %.1f ms until %.1f\n", now - *last - kTickMs, now);
        *last = now;
    });
    timer->start();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startProbe)
