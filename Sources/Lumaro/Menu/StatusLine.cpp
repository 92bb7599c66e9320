/*
 * Picks the single sentence that describes the present state, by testing conditions from most to
 * least pressing and returning at the first match. Alerts, unreadable folders, the welcome and a
 * running pause each replace the whole line. Otherwise a sentence about moves is built, and paused
 * folders are added at its end.
 */
#include "Lumaro/Menu/StatusLine.h"

#include "LumaroCore/Facts/Paths.h"

#include <QDateTime>

namespace lumaro {
namespace {

const QString kDot = QStringLiteral(" \u00B7 ");

QString folderName(const std::string& path) {
    return QString::fromUtf8(Paths::lastComponent(path));
}

QDateTime local(Date date) {
    // Local time matters because pauseEnd() compares calendar days.
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::floor<std::chrono::milliseconds>(date).time_since_epoch().count(), Qt::LocalTime);
}

QString pausedFoldersTail(const std::vector<std::string>& folders) {
    if (folders.empty()) return {};
    if (folders.size() == 1) return kDot + folderName(folders.front()) + QStringLiteral(" Paused");
    return kDot + QString::number(folders.size()) + QStringLiteral(" Folders Paused");
}

} // namespace

QString pauseEnd(Date until, Date now, const QLocale& locale) {
    const QDateTime end = local(until);
    const QDate today = local(now).date();
    const QString time = locale.toString(end.time(), QLocale::ShortFormat);
    if (end.date() == today) return time;
    if (end.date() == today.addDays(1)) return QStringLiteral("Tomorrow at ") + time;
    return locale.toString(end.date(), QLocale::ShortFormat) + QStringLiteral(", ") + time;
}

QString statusLine(const StatusInput& input, Date now, const QLocale& locale) {
    if (input.alert) return QString::fromUtf8(*input.alert);
    if (!input.inaccessible.empty())
        return QStringLiteral("Can't See ") + folderName(input.inaccessible.front());
    if (input.needsWelcome) return QStringLiteral("Not Watching Yet");
    // Both are needed: an end time left in the settings after the pause stops running must not
    // read as paused.
    if (input.pausedUntil && input.isPaused) {
        // Tested first so that the distantFuture marker is never printed as a date.
        if (input.isPausedIndefinitely) return QStringLiteral("Paused");
        return QStringLiteral("Paused Until ") + pauseEnd(*input.pausedUntil, now, locale);
    }
    QString sentence;
    // Failures hide moves in progress, which in turn hide waiting files.
    if (input.failedCount > 0) {
        sentence = QString::number(input.failedCount) + QStringLiteral(" Couldn't Move");
    } else if (input.movingCount > 0) {
        sentence = QStringLiteral("Moving ") + QString::number(input.movingCount) + QStringLiteral("\u2026");
    } else if (input.boardingCount != 0) {
        sentence = QStringLiteral("Watching") + kDot + QString::number(input.boardingCount) +
                   QStringLiteral(" Waiting");
    } else {
        sentence = QStringLiteral("Watching") + kDot + QStringLiteral("All Clear");
    }
    // With 3 waiting and two paused folders this reads "Watching · 3 Waiting · 2 Folders Paused".
    return sentence + pausedFoldersTail(input.pausedFolders);
}

} // namespace lumaro
