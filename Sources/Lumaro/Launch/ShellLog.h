#pragma once

#include <QString>

// The shell's own lines, at info level in the app's category: they name no file, so they are kept in
// the log by default.
namespace lumaro::ShellLog {

// After the crash journal was swept; says nothing when nothing was removed.
void removedUnfinishedCopies(long count);
// A quit that waits for running moves.
void waitingForMoves(long count);
void openAtLoginFailed(const QString& reason);
// Where the desktop offers no system tray.
void noSystemTray();
// The system refused an event stream (no inotify instance or watch left): new files go unnoticed.
void watchingRefused(int error);

} // namespace lumaro::ShellLog
