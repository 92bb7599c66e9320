/*
 * Words the shell's log messages and hands them to lumaroAppLog: notable events at info level,
 * problems as warnings, timing traces at debug level. Variable text is passed as an argument and
 * not as the format, so a percent sign in it prints as it is. The only state kept here is the
 * start time in startupStep.
 */
#include "Lumaro/Launch/ShellLog.h"

#include "Lumaro/Launch/LogSink.h"

#include <chrono>
#include <cstring>

namespace lumaro::ShellLog {

void removedUnfinishedCopies(long count) {
    if (count <= 0) return;
    qCInfo(lumaroAppLog, "Removed %ld unfinished copies from an interrupted move", count);
}

void journalSetAside(const QString& reason, const QString& keptAs) {
    if (keptAs.isEmpty()) {
        qCWarning(lumaroAppLog, "The crash journal could not be used (%s); it is left untouched",
                  qUtf8Printable(reason));
    } else {
        qCWarning(lumaroAppLog, "The crash journal could not be used (%s); it was set aside as %s",
                  qUtf8Printable(reason), qUtf8Printable(keptAs));
    }
}

void waitingForMoves(long count) {
    qCInfo(lumaroAppLog, "Waiting for %ld move(s) to finish before quitting", count);
}

void openAtLoginFailed(const QString& reason) {
    qCWarning(lumaroAppLog, "Open at Login failed: %s", qUtf8Printable(reason));
}

void noSystemTray() {
    qCWarning(lumaroAppLog, "No system tray available: the tray icon and its menu are not shown");
}

void watchingRefused(int error) {
    qCWarning(lumaroAppLog, "Watching failed: %s", std::strerror(error));
}

void alert(const QString& text) {
    qCWarning(lumaroAppLog, "%s", qUtf8Printable(text));
}

// Asks the same switch that qCDebug obeys in tagDrawn: when this is false, tagDrawn writes
// nothing.
bool tracesDrawing() {
    return lumaroAppLog().isDebugEnabled();
}

void tagDrawn(std::uint64_t fileID) {
    // The cast makes the argument match %llu where std::uint64_t is unsigned long.
    qCDebug(lumaroAppLog, "tag drawn for file %llu", static_cast<unsigned long long>(fileID));
}

void startupStep(const char* step) {
    // Set by the first call, even with debug output off, and shared by later ones: the first step
    // shows about 0 ms, one made 120 ms later shows about 120.
    static const auto first = std::chrono::steady_clock::now();
    const std::chrono::duration<double, std::milli> since = std::chrono::steady_clock::now() - first;
    qCDebug(lumaroAppLog, "start-up %.1f ms: %s", since.count(), step);
}

} // namespace lumaro::ShellLog
