#pragma once

#include "LumaroCore/Records/BoardPosition.h"
#include "LumaroCore/Records/ClashPolicy.h"
#include "LumaroCore/Common/Date.h"
#include "LumaroCore/Records/KeyShortcut.h"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

// The user's configuration, saved inside the state file. Paths are kept as given; they are made
// canonical only where they are compared.
struct LumaroSettings {
    std::vector<std::string> watched;       // the watched folders, in the user's order
    double tagSeconds = 9.0;                // how long a tag stays on screen
    bool showTags = true;                   // new files get a tag
    bool renameScreenshots = true;          // named after the application in front when they appeared
    std::string screenshotFolder;           // the built-in screenshot route fills its monthly folders
    bool announceAutomatic = true;          // an automatic move still gets a tag with Undo
    std::optional<Date> pausedUntil;        // `distantFuture`: paused until resumed by hand
    std::vector<std::string> pausedFolders; // watched folders paused one by one
    std::optional<KeyShortcut> pauseShortcut;
    std::vector<std::string> screenshotsOnly; // watched folders where only screenshots are sorted
    std::optional<std::string> archiveFolder; // absent: the model's default archive folder
    bool readScreenshotText = true;
    std::vector<std::string> ignore; // normalised ignore entries
    ClashPolicy clashes = ClashPolicy::keepBoth;
    BoardPosition boardPosition;

    // Downloads and Desktop watched, only screenshots sorted on the Desktop, screenshots filed under
    // Pictures/Screenshots; everything else as the fields above start.
    [[nodiscard]] static LumaroSettings defaults(const std::string& home);

    // Paused until strictly after `now`.
    [[nodiscard]] bool isPaused(Date now) const { return pausedUntil && *pausedUntil > now; }
    [[nodiscard]] bool isPausedIndefinitely() const { return pausedUntil == distantFuture; }
    // Compared in canonical form, so another spelling of a paused folder is paused too.
    [[nodiscard]] bool isFolderPaused(const std::string& path) const;
    // The ignore entry, as stored, that covers a file name.
    [[nodiscard]] std::optional<std::string> ignoreEntry(std::string_view fileName) const;

    bool operator==(const LumaroSettings&) const = default;
};

void to_json(nlohmann::json& j, const LumaroSettings& settings);
// Tolerant of settings written by older versions: most missing keys take their defaults, an unknown
// clash policy is `keepBoth` and an unreadable board position the standard one. Throws DecodeError
// when "watched" or "screenshotFolder" is missing or any value present has the wrong type.
void from_json(const nlohmann::json& j, LumaroSettings& settings);

} // namespace lumaro
