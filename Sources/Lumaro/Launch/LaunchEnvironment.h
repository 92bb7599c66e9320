#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

// A copy of the process environment, name → value.
using Environment = std::map<std::string, std::string>;

// What the process was started with, read once at start; nothing later looks at the environment
// again, so the whole run sees one consistent picture.
struct LaunchEnvironment {
    // The stand-in home folder from LUMARO_HOME, absolute and canonical. Absent when the variable is
    // unset or empty: an empty value would otherwise mean the current folder.
    std::optional<std::string> lumaroHome;
    // LUMARO_LOG: the file the model's lines are appended to.
    std::optional<std::string> logFile;
    // LUMARO_DEMO=1 or the argument "--demo".
    bool demo = false;
    // LUMARO_PANEL_SNAPSHOT, kept only in demonstration mode: where the panels are rendered.
    std::optional<std::string> panelSnapshot;

    // The home folder the model works in: lumaroHome, else $HOME, else the password database.
    std::string home;
    // Where the state file lives: $XDG_DATA_HOME/Lumaro, or ~/.local/share/Lumaro. Under a stand-in
    // home XDG_DATA_HOME is ignored, so tests and demos never reach the real data.
    std::string dataFolder;
    // The user's own Trash, beside the data folder.
    std::string trashFolder;
    // $XDG_CONFIG_HOME or ~/.config (likewise ignored under a stand-in home); autostart lies below it.
    std::string configFolder;
    // $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp: where private copies live for a moment.
    std::string scratchFolder;
    // The crash journal beside the state file; none in demonstration mode.
    std::optional<std::string> journalFile;

    [[nodiscard]] static LaunchEnvironment read(const Environment& environment,
                                                const std::vector<std::string>& arguments);

    bool operator==(const LaunchEnvironment&) const = default;
};

inline constexpr const char* kDemoVariable = "LUMARO_DEMO";
inline constexpr const char* kDemoArgument = "--demo";

// The environment of this process, copied once.
[[nodiscard]] Environment processEnvironment();
// Raises this process's soft limit of open files to its hard limit: a burst of thousands of files
// landing together has many of them open for a moment (their facts, their thumbnails), and a file
// that cannot be opened never arrives. False when the limit could not be raised.
bool raiseOpenFileLimit();
// argv[1...] as strings (the program's own name left out).
[[nodiscard]] std::vector<std::string> processArguments(int argc, const char* const* argv);

} // namespace lumaro
