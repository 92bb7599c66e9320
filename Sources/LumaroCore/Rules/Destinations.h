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
inline constexpr std::array<std::string_view, 23> standardSystemPrefixes{
    "/System", "/usr", "/bin",  "/sbin", "/private", "/Library", "/Applications", "/cores",
    "/dev",    "/etc", "/var",  "/tmp",  "/boot",    "/lib",     "/lib32",        "/lib64",
    "/libx32", "/opt", "/proc", "/run",  "/snap",    "/srv",     "/sys",
};

// Folders in the home where applications keep settings, caches and data.
inline constexpr std::array<std::string_view, 3> appDataFolders{".local", ".config", ".cache"};

// What the rules know of the machine: the system's own folders, and the folders one level below which
// drives are mounted. Anything inside a list of drives is on a drive, never the system's.
struct Layout {
    std::vector<std::string> systemPrefixes;
    std::vector<std::string> driveLists;

    bool operator==(const Layout&) const = default;

    // `standardSystemPrefixes`, and drives below /media, /media/<user>, /run/media/<user> and /mnt,
    // <user> being $USER, else the name the password database gives the running user.
    [[nodiscard]] static Layout standard();
};

// The layout the rules use: the standard one, worked out at each call, unless a `ScopedLayout` holds
// another.
[[nodiscard]] Layout layout();

// Puts `replacement` in place of the standard layout for the life of the object, for a process whose
// own folders lie where the standard one would refuse them (tests in a checkout under /tmp). Not to
// be changed while other threads apply the rules.
class ScopedLayout final {
public:
    explicit ScopedLayout(Layout replacement);
    ~ScopedLayout();
    ScopedLayout(const ScopedLayout&) = delete;
    ScopedLayout& operator=(const ScopedLayout&) = delete;

private:
    Layout current_;
    const Layout* saved_;
};

// The sentence that refuses `folder` as a place to file things into, or nothing when it is fine.
// Paths are compared in canonical form; a folder that does not exist yet is judged by its path.
[[nodiscard]] std::optional<std::string> problem(const std::string& folder, const std::string& home,
                                                 const std::vector<std::string>& watched,
                                                 const Layout& layout);
// The same in `layout()`.
[[nodiscard]] std::optional<std::string> problem(const std::string& folder, const std::string& home,
                                                 const std::vector<std::string>& watched);

// The nearest folder at or above `path` that the file manager shows as a single file. Linux file
// managers show every folder as a folder, so there never is one.
[[nodiscard]] std::optional<std::string> enclosingPackage(const std::string& path);

// The folders one level below which drives are mounted: those of `layout()`.
[[nodiscard]] std::vector<std::string> driveLists();

} // namespace lumaro::Destinations
