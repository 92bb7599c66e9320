#include "LumaroCore/Common/Text.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Rules/Destinations.h"
#include "LumaroUI/Model/AppModel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sys/utsname.h>

namespace lumaro {

namespace {

constexpr std::string_view kCopied = "Diagnostics copied. They include counts and settings, no file names.";

// The home's standard folders, the only folders the report names. Videos is the Linux name of what
// other desktops call Movies.
constexpr std::array<std::string_view, 7> kStandardFolders{"Downloads", "Desktop", "Documents", "Pictures",
                                                           "Movies",    "Videos",  "Music"};

std::string onOff(bool on) {
    return on ? "on" : "off";
}

std::string_view kindWord(const Matcher& matcher) {
    switch (matcher.which()) {
    case Matcher::Case::host:
        return "site";
    case Matcher::Case::ext:
        return "type";
    case Matcher::Case::kind:
        return "kind";
    case Matcher::Case::sequence:
        return "series";
    case Matcher::Case::screenshot:
        return "screenshot";
    case Matcher::Case::installedApp:
        return "installer";
    case Matcher::Case::duplicate:
        return "duplicate";
    case Matcher::Case::unpackedArchive:
        return "unpacked";
    }
    return "other";
}

// Where a folder is, without its name unless it is one of the standard ones.
std::string placeLabel(const std::string& path, const std::string& home) {
    const std::string prefix = home + "/";
    if (path.starts_with(prefix)) {
        const std::string_view rest = std::string_view(path).substr(prefix.size());
        if (std::ranges::find(kStandardFolders, rest) != kStandardFolders.end())
            return "~/" + std::string(rest);
    }
    for (const std::string& drives : Destinations::driveLists()) {
        if (Paths::isInside(path, drives)) return "external folder";
    }
    return "custom folder";
}

std::string places(const std::vector<std::string>& paths, const std::string& home) {
    std::string text;
    for (const std::string& path : paths)
        text += (text.empty() ? "" : ", ") + placeLabel(path, home);
    return text;
}

} // namespace

std::int64_t AppModel::wholeSeconds(double seconds) {
    // The settings file may hold any number: not-a-number shows as 0, the rest is cut to whole
    // seconds within range.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (std::isnan(seconds)) return 0;
    if (seconds >= limit) return std::numeric_limits<std::int64_t>::max();
    if (seconds < -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::trunc(seconds));
}

std::string AppModel::kernelVersion(std::string_view release) {
    std::array<std::string, 3> parts{"0", "0", "0"};
    std::size_t at = 0;
    for (std::string& part : parts) {
        const std::size_t end = std::find_if(release.begin() + static_cast<std::ptrdiff_t>(at), release.end(),
                                             [](char c) { return c < '0' || c > '9'; }) -
                                release.begin();
        if (end == at) break;
        part = std::string(release.substr(at, end - at));
        if (end >= release.size() || release[end] != '.') break;
        at = end + 1;
    }
    return parts[0] + "." + parts[1] + "." + parts[2];
}

std::string AppModel::systemLine() {
    utsname system{};
    return "Linux " + kernelVersion(::uname(&system) == 0 ? system.release : "");
}

std::string AppModel::diagnostics() const {
    const LumaroSettings& s = state_.settings;
    const std::string& home = folders_.home;
    std::vector<std::string> lines;
    lines.push_back("Lumaro " + version);
    lines.push_back(systemLine());
    lines.push_back("Watching: " + places(s.watched, home));
    lines.push_back("Screenshots only: " + places(s.screenshotsOnly, home));
    lines.push_back("Can't read: " +
                    (inaccessible_.empty() ? std::string("none") : places(inaccessible_, home)));

    std::map<RouteMode::Value, std::int64_t> modes;
    std::map<std::string_view, std::int64_t> kinds; // sorted by word
    for (const Route& r : state_.routes) {
        ++modes[r.mode];
        ++kinds[kindWord(r.matcher)];
    }
    std::string kindList;
    for (const auto& [word, count] : kinds)
        kindList += (kindList.empty() ? "" : ", ") + std::string(word) + " " + std::to_string(count);
    lines.push_back("Routes: " + std::to_string(state_.routes.size()) + " (ask " +
                    std::to_string(modes[RouteMode::ask]) + ", auto " +
                    std::to_string(modes[RouteMode::automatic]) + ", off " +
                    std::to_string(modes[RouteMode::off]) + ") · " + kindList);

    const auto undone = std::ranges::count_if(history(), [](const MoveRecord& r) { return r.undone; });
    const auto automatic =
        std::ranges::count_if(history(), [](const MoveRecord& r) { return r.automatic; });
    lines.push_back("History: " + std::to_string(history().size()) + " moves, " +
                    std::to_string(undone) + " undone, " + std::to_string(automatic) + " automatic");
    lines.push_back("Waiting: " + std::to_string(boardingCount()) + ", failed: " +
                    std::to_string(failedCount()) + ", moving: " + std::to_string(movingCount()));
    lines.push_back("Paused: " + std::string(isPaused() ? "yes" : "no") + ", folders " +
                    std::to_string(pausedFolders().size()) +
                    " · Pause shortcut: " + (s.pauseShortcut ? "set" : "none") +
                    " · Tags: " + onOff(s.showTags) + ", " + std::to_string(wholeSeconds(s.tagSeconds)) +
                    " s · Rename screenshots: " + onOff(s.renameScreenshots) +
                    " · Read screenshot text: " + onOff(s.readScreenshotText));
    lines.push_back("Ignore list: " + std::to_string(s.ignore.size()) +
                    " entries · Name clashes: " + Text::lowercased(s.clashes.title()));

    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

void AppModel::copyDiagnostics() {
    if (effects_.copyToClipboard) effects_.copyToClipboard(diagnostics());
    say(std::string(kCopied));
}

} // namespace lumaro
