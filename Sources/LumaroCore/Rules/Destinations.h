#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Whether a folder may receive files. Checked before every move, before a folder is watched, for each
// imported route and in the folder pickers; a refusal is one sentence for the user.
namespace lumaro::Destinations {

// Folders of the system, in the order they are tested. A drive mounted below /run/media/<user> is
// the user's own, though /run is here.
inline constexpr std::array<std::string_view, 23> systemPrefixes{
    "/System", "/usr", "/bin",  "/sbin", "/private", "/Library", "/Applications", "/cores",
    "/dev",    "/etc", "/var",  "/tmp",  "/boot",    "/lib",     "/lib32",        "/lib64",
    "/libx32", "/opt", "/proc", "/run",  "/snap",    "/srv",     "/sys",
};

// Folders in the home where applications keep settings, caches and data.
inline constexpr std::array<std::string_view, 3> appDataFolders{".local", ".config", ".cache"};

// The sentence that refuses `folder` as a place to file things into, or nothing when it is fine.
// Paths are compared in canonical form; a folder that does not exist yet is judged by its path.
// Drives are mounted one level below /media, /media/<user>, /run/media/<user> and /mnt, <user>
// being $USER, else the name the password database gives the running user.
[[nodiscard]] std::optional<std::string> problem(const std::string& folder, const std::string& home,
                                                 const std::vector<std::string>& watched);

// The nearest folder at or above `path` that the file manager shows as a single file. Linux file
// managers show every folder as a folder, so there never is one.
[[nodiscard]] std::optional<std::string> enclosingPackage(const std::string& path);

// The folders one level below which drives are mounted, for the running user.
[[nodiscard]] std::vector<std::string> driveLists();

} // namespace lumaro::Destinations
