/*
 * Judges a folder by its canonical path in a chain of tests where the first match decides.
 * problem() settles the root, the home, watched folders and the Trash, then passes the path to
 * problemInsideHome() or problemOutsideHome(). The second of these goes by a Layout, given by the
 * caller or taken from layout(), which a ScopedLayout can replace.
 */
#include "LumaroCore/Rules/Destinations.h"

#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Common/Wording.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace lumaro::Destinations {
namespace {

// Folders inside the home's Library that sync with the user's cloud storage and may hold files.
constexpr std::array<std::string_view, 2> kOpenLibraryFolders{
    "Library/Mobile Documents/com~apple~CloudDocs/",
    "Library/CloudStorage/",
};

constexpr std::string_view kTrash = "Use Move to Trash instead of filing into the Trash.";

std::string userName() {
    if (const char* user = std::getenv("USER"); user && *user) {
        const std::string_view name = user;
        // The name becomes part of a path in driveListsOf(), so one that would alter the path is
        // passed over: with "..", "/media/.." would mean the root.
        if (name != "." && name != ".." && name.find('/') == std::string_view::npos) return user;
    }
    passwd entry{};
    passwd* found = nullptr;
    std::string buffer(16384, '\0');
    // The call can return 0 with `found` null when the user has no entry, so both are tested. With
    // no name at all, the two per-user drive lists are left out.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name) {
        return found->pw_name;
    }
    return {};
}

bool beginsWithComponent(std::string_view rest, std::string_view first) {
    // Compares whole components: "Library/Fonts" begins with "Library", "Library2" does not.
    // Equality is tested first, so the index after starts_with is in range.
    return rest == first || (rest.starts_with(first) && rest[first.size()] == '/');
}

std::optional<std::string> problemInsideHome(std::string_view rest, const std::string& name) {
    if (beginsWithComponent(rest, ".Trash")) return std::string(kTrash);
    if (beginsWithComponent(rest, "Library")) {
        for (const std::string_view open : kOpenLibraryFolders) {
            // The entries end in a slash, so "Library/CloudStorage" itself is refused as
            // application data, while "Library/CloudStorage/Work" is allowed.
            if (rest.starts_with(open) && rest.size() > open.size()) return std::nullopt;
        }
        return Wording::with(Wording::appDataFolder, name);
    }
    for (const std::string_view folder : appDataFolders) {
        if (beginsWithComponent(rest, folder)) return Wording::with(Wording::appDataFolder, name);
    }
    return std::nullopt;
}

std::vector<std::string> driveListsOf(const std::string& user) {
    std::vector<std::string> lists{"/media"};
    if (!user.empty()) {
        lists.push_back("/media/" + user);
        lists.push_back("/run/media/" + user);
    }
    lists.emplace_back("/mnt");
    return lists;
}

const Layout* replaced = nullptr;

std::optional<std::string> problemOutsideHome(const std::string& path, const std::string& name,
                                              const Layout& layout) {
    // Tested before the drives' contents: /media/me lies inside /media and would otherwise pass as
    // a folder on a drive.
    for (const std::string& list : layout.driveLists) {
        if (path == list) return "Pick a folder on the drive, not the list of drives.";
    }
    if (path == "/home") return "Pick a folder inside your home folder.";
    // The caller has already dealt with the user's own home, so what is left below /home is taken
    // as another user's.
    if (Paths::isInside(path, "/home") || Paths::isSameOrInside(path, "/root")) {
        return Wording::with(Wording::anotherUsersFolder, name);
    }
    // Has to precede the system prefixes: /run/media/me/Disk lies inside /run and would be refused
    // there.
    for (const std::string& list : layout.driveLists) {
        if (Paths::isInside(path, list)) return std::nullopt;
    }
    for (const std::string& prefix : layout.systemPrefixes) {
        if (Paths::isSameOrInside(path, prefix)) {
            return Wording::quoted(name) +
                   " is a system folder. Lumaro only files things into your own folders.";
        }
    }
    return std::nullopt;
}

} // namespace

Layout Layout::standard() {
    return {{standardSystemPrefixes.begin(), standardSystemPrefixes.end()}, driveListsOf(userName())};
}

Layout layout() {
    return replaced ? *replaced : Layout::standard();
}

// Remembers the previous pointer, so scopes can nest. They must end in reverse order, or
// `replaced` would point to a layout already destroyed.
ScopedLayout::ScopedLayout(Layout replacement) : current_(std::move(replacement)), saved_(replaced) {
    replaced = &current_;
}

ScopedLayout::~ScopedLayout() {
    replaced = saved_;
}

std::optional<std::string> problem(const std::string& folder, const std::string& home,
                                   const std::vector<std::string>& watched) {
    return problem(folder, home, watched, layout());
}

std::optional<std::string> problem(const std::string& folder, const std::string& home,
                                   const std::vector<std::string>& watched, const Layout& layout) {
    const std::string path = Paths::canonical(folder);
    const std::string homePath = Paths::canonical(home);
    const std::string name = Paths::lastComponent(path);

    if (path == "/") return "Lumaro won't put files at the top of the disk.";
    if (path == homePath) return "Lumaro won't put files loose in your home folder. Pick a folder inside it.";
    // Refuses the watched folder itself; a folder inside it goes on to the later tests.
    for (const std::string& each : watched) {
        if (path == Paths::canonical(each)) {
            return "Lumaro watches " + Wording::quoted(name) + ", so it can't also be where files go.";
        }
    }
    // The desktop's own Trash may lie outside the home when $XDG_DATA_HOME says so.
    if (Paths::isSameOrInside(path, Paths::canonical(Paths::homeTrash(home)))) {
        return std::string(kTrash);
    }
    // The slash keeps /home/me2 from counting as inside /home/me. The substr skips it too: for
    // /home/me/Docs it drops 8 + 1 characters and leaves "Docs".
    if (path.starts_with(homePath + "/")) {
        return problemInsideHome(std::string_view(path).substr(homePath.size() + 1), name);
    }
    return problemOutsideHome(path, name, layout);
}

std::optional<std::string> enclosingPackage(const std::string&) {
    return std::nullopt;
}

std::vector<std::string> driveLists() {
    return layout().driveLists;
}

} // namespace lumaro::Destinations
