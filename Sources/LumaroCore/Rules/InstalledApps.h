#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

// The applications on this computer, so that a downloaded installer of one already installed can be
// recognised: a table from an application's normalised name to the name it shows. Copies share the
// table: every file planned takes one along, and a desktop has hundreds of applications.
class InstalledApps final {
public:
    // Words of installer names that never name an application.
    static constexpr std::array<std::string_view, 32> noise{
        "mac",    "macos",   "osx",    "darwin", "universal", "arm",       "arm64",   "aarch64",
        "x64",    "x86",     "intel",  "apple",  "silicon",   "installer", "install", "setup",
        "latest", "release", "stable", "beta",   "dmg",       "pkg",       "signed",  "build",
        "app",    "for",     "linux",  "deb",    "rpm",       "appimage",  "flatpak", "snap",
    };

    InstalledApps() = default;
    explicit InstalledApps(std::map<std::string, std::string> apps)
        : apps_(std::make_shared<const std::map<std::string, std::string>>(std::move(apps))) {}

    // Reads the folders one level deep, in order, a later entry replacing an earlier one of the same
    // key: desktop entries ("*.desktop", by their Name, found under that name and under their file
    // name) and AppImages ("*.AppImage", by their file name less version and build words). A folder
    // that cannot be read adds nothing.
    [[nodiscard]] static InstalledApps scanning(const std::vector<std::string>& folders);

    // The folders a scan reads, least important first: the "applications" folders of the system's
    // data folders ($XDG_DATA_DIRS, with the flatpak exports), of the user's data folder, and
    // ~/Applications.
    [[nodiscard]] static std::vector<std::string> standardDirs(const std::string& home);

    // The name of the installed application that an installer's file name belongs to.
    [[nodiscard]] std::optional<std::string> match(std::string_view installerName) const;

    // Lower-cased, letters only: "Visual Studio Code" → "visualstudiocode", "1Password 7" → "password".
    [[nodiscard]] static std::string normalise(std::string_view name);

    [[nodiscard]] const std::map<std::string, std::string>& apps() const;

    bool operator==(const InstalledApps& other) const { return apps() == other.apps(); }

private:
    std::shared_ptr<const std::map<std::string, std::string>> apps_; // never changed once made
};

} // namespace lumaro
