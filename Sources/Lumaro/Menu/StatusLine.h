#pragma once

#include "LumaroCore/Common/Date.h"

#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

// What the status sentence is made of, as the model publishes it.
struct StatusInput {
    std::optional<std::string> alert; // the title of the first problem with Lumaro's data not yet dismissed
    std::vector<std::string> inaccessible; // watched folders that cannot be read, in watched order
    bool needsWelcome = false;
    bool isPaused = false;                  // a pause runs now
    std::vector<std::string> pausedFolders; // watched folders that are paused, in watched order
    std::int64_t failedCount = 0;
    std::int64_t movingCount = 0;
    std::int64_t boardingCount = 0;
    std::optional<Date> pausedUntil;
    bool isPausedIndefinitely = false;

    bool operator==(const StatusInput&) const = default;
};

// The one line that says what Lumaro is doing: the tray icon's tooltip and the menu's first line.
// Folder names in it are the user's text; the caller makes it plain text for where it shows it.
[[nodiscard]] QString statusLine(const StatusInput& input, Date now,
                                 const QLocale& locale = QLocale::system());

// When a pause ends, as the status line says it: the time alone today, "Tomorrow at" and the time
// tomorrow, otherwise the locale's short date and time.
[[nodiscard]] QString pauseEnd(Date until, Date now, const QLocale& locale);

} // namespace lumaro
