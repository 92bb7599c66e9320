#pragma once

#include <QString>
#include <cstdint>

// The shell's own lines, at info level in the app's category: they name no file, so they are kept in
// the log by default.
namespace lumaro::ShellLog {

// After the crash journal was swept; says nothing when nothing was removed.
void removedUnfinishedCopies(long count);
// A crash journal that could not be used, and where it was set aside (empty: it stays in place).
void journalSetAside(const QString& reason, const QString& keptAs);
// A quit that waits for running moves.
void waitingForMoves(long count);
void openAtLoginFailed(const QString& reason);
// Where the desktop offers no system tray.
void noSystemTray();
// The system refused an event stream (no inotify instance or watch left): new files go unnoticed.
void watchingRefused(int error);
// A problem with Lumaro's own data (a saved file set aside), at warning level, so it reaches stderr.
void alert(const QString& text);

// At debug level only: whether anyone listens, and the first drawing of a file's tag (by its file
// number), which times a file's way from its last write to the screen (bench/app.sh tags).
[[nodiscard]] bool tracesDrawing();
void tagDrawn(std::uint64_t fileID);
// At debug level only: a step of the start-up done, with the milliseconds since the first step
// (bench/app.sh startup lists them).
void startupStep(const char* step);

} // namespace lumaro::ShellLog
