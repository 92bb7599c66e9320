/*
 * Supplies first-run settings, answers whether a folder is paused or a file name ignored, and
 * saves and restores the settings as JSON. Decoding insists on only two keys and fills in the
 * others, so settings saved with fewer keys still load. A new field needs a line in both
 * conversions, with a fallback for when its key is missing.
 */
#include "LumaroCore/Records/LumaroSettings.h"

#include "LumaroCore/Rules/IgnoreList.h"
#include "LumaroCore/Common/Json.h"
#include "LumaroCore/Facts/Paths.h"

#include <algorithm>

namespace lumaro {

LumaroSettings LumaroSettings::defaults(const std::string& home) {
    LumaroSettings settings;
    settings.watched = {Paths::appending(home, "Downloads"), Paths::appending(home, "Desktop")};
    settings.screenshotFolder = Paths::appending(home, "Pictures/Screenshots");
    // The Desktop is in the watched list as well; this entry narrows what is done there and does
    // not replace the watching.
    settings.screenshotsOnly = {Paths::appending(home, "Desktop")};
    return settings;
}

bool LumaroSettings::isFolderPaused(const std::string& path) const {
    if (pausedFolders.empty()) return false;
    // Both sides are made canonical, so two spellings of the same folder match. The entries are
    // converted on each call, which the early return avoids when nothing is paused.
    const std::string wanted = Paths::canonical(path);
    return std::any_of(pausedFolders.begin(), pausedFolders.end(),
                       [&](const std::string& entry) { return Paths::canonical(entry) == wanted; });
}

std::optional<std::string> LumaroSettings::ignoreEntry(std::string_view fileName) const {
    return IgnoreList::match(fileName, ignore);
}

void to_json(nlohmann::json& j, const LumaroSettings& s) {
    j = Json::object();
    j["watched"] = s.watched;
    j["tagSeconds"] = s.tagSeconds;
    j["showTags"] = s.showTags;
    j["renameScreenshots"] = s.renameScreenshots;
    j["screenshotFolder"] = s.screenshotFolder;
    j["announceAutomatic"] = s.announceAutomatic;
    // Optional values are written only when set; a missing key is read back as absent.
    if (s.pausedUntil) j["pausedUntil"] = dateJson(*s.pausedUntil);
    j["screenshotsOnly"] = s.screenshotsOnly;
    if (s.archiveFolder) j["archiveFolder"] = *s.archiveFolder;
    j["readScreenshotText"] = s.readScreenshotText;
    j["ignore"] = s.ignore;
    j["clashes"] = s.clashes;
    j["pausedFolders"] = s.pausedFolders;
    if (s.pauseShortcut) j["pauseShortcut"] = *s.pauseShortcut;
    j["boardPosition"] = s.boardPosition;
}

void from_json(const nlohmann::json& j, LumaroSettings& s) {
    using Strings = std::vector<std::string>;
    if (!j.is_object()) throw DecodeError("expected a settings object");
    // This and the screenshot folder have no fallback here, because a usable value depends on the
    // home folder, which is not known while decoding.
    s.watched = jsonRequire<Strings>(j, "watched");
    s.tagSeconds = jsonOptional<double>(j, "tagSeconds").value_or(9.0);
    s.showTags = jsonOptional<bool>(j, "showTags").value_or(true);
    s.renameScreenshots = jsonOptional<bool>(j, "renameScreenshots").value_or(true);
    s.screenshotFolder = jsonRequire<std::string>(j, "screenshotFolder");
    s.announceAutomatic = jsonOptional<bool>(j, "announceAutomatic").value_or(true);
    s.pausedUntil = jsonOptional<Date>(j, "pausedUntil");
    // Settings without the key predate screenshots-only folders: nothing is held back anywhere.
    s.screenshotsOnly = jsonOptional<Strings>(j, "screenshotsOnly").value_or(Strings{});
    s.archiveFolder = jsonOptional<std::string>(j, "archiveFolder");
    s.readScreenshotText = jsonOptional<bool>(j, "readScreenshotText").value_or(true);
    s.ignore = jsonOptional<Strings>(j, "ignore").value_or(Strings{});
    // An unreadable policy falls back to keeping both files, so one unknown word does not cost the
    // user all the other settings. The board position below is read the same way.
    s.clashes = jsonField<ClashPolicy>(j, "clashes").value_or(ClashPolicy::keepBoth);
    s.pausedFolders = jsonOptional<Strings>(j, "pausedFolders").value_or(Strings{});
    s.pauseShortcut = jsonOptional<KeyShortcut>(j, "pauseShortcut");
    s.boardPosition = jsonField<BoardPosition>(j, "boardPosition").value_or(BoardPosition::standard());
}

} // namespace lumaro
