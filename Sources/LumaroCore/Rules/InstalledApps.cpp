/*
 * Builds a table of installed applications from desktop entries and AppImages, and finds in it the
 * application an installer's file name belongs to. Table keys and lookups both pass through
 * normalise, and AppImage names and installer names both lose their version and noise words in
 * namingWords, so a change to either affects both sides. Folder order matters: a later folder
 * overwrites an equal key, which is why standardDirs puts the most important folders last.
 */
#include "LumaroCore/Rules/InstalledApps.h"

#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Common/Text.h"
#include "Platform/System/FileContents.h"
#include "Platform/System/Sys.h"
#include "Platform/System/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace lumaro {
namespace {

constexpr std::string_view kSeparators = "-_ .()[]+";
constexpr std::string_view kDesktopSuffix = ".desktop";
constexpr std::string_view kAppImageSuffix = ".AppImage";
// Desktop entries are a few kilobytes; the keys we read come first.
constexpr size_t kDesktopEntryLimit = 64 * 1024;

// Neighbouring separators give no empty pieces, and a text without separators comes back whole.
// The pieces are views into `text` and last only as long as its characters do.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find_first_of(kSeparators, start), text.size());
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool isNoise(std::string_view lowerWord) {
    return std::find(InstalledApps::noise.begin(), InstalledApps::noise.end(), lowerWord) !=
           InstalledApps::noise.end();
}

// The words of a file name that can name an application: no version or architecture words, no noise.
std::vector<std::string_view> namingWords(std::string_view name) {
    std::vector<std::string_view> kept;
    for (const std::string_view word : words(name)) {
        const std::string lower = Text::lowercased(word);
        // The lower-cased copy is only for the tests; the word is kept as written because AppImage
        // names are shown with their own capitals.
        if (!Text::hasNumeric(lower) && !isNoise(lower)) kept.push_back(word);
    }
    return kept;
}

std::string joined(const std::vector<std::string_view>& pieces, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) out.append(separator);
        out.append(pieces[i]);
    }
    return out;
}

// Each backslash takes the character after it along, so an escaped backslash followed by "s" stays
// a backslash and an "s" instead of becoming a space. Unknown escapes and a lone backslash at the
// end are kept as they are.
std::string unescaped(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out.push_back(value[i]);
            continue;
        }
        switch (value[++i]) {
        case 's':
            out.push_back(' ');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case '\\':
            out.push_back('\\');
            break;
        default:
            out.push_back('\\');
            out.push_back(value[i]);
        }
    }
    return out;
}

// The Name of a desktop entry that describes an application, not hidden.
std::optional<std::string> applicationName(std::string_view contents) {
    // Unset means the key has not been seen, which lets the first value of a repeated key win.
    std::optional<std::string> name, type, hidden;
    bool inEntry = false;
    size_t start = 0;
    while (start < contents.size()) {
        size_t end = contents.find('\n', start);
        if (end == std::string_view::npos) end = contents.size();
        std::string_view line = contents.substr(start, end - start);
        start = end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // The next group header ends the search, so a Name belonging to a later group, such as
            // an action, cannot be taken for the application's.
            if (inEntry) break;
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const size_t equals = line.find('=');
        if (!inEntry || equals == std::string_view::npos) continue;
        const std::string_view key = Text::trimmed(line.substr(0, equals));
        // Keys must match exactly, so a translated "Name[de]" is passed over and the untranslated
        // Name is used.
        std::optional<std::string>* slot = key == "Name"     ? &name
                                           : key == "Type"   ? &type
                                           : key == "Hidden" ? &hidden
                                                             : nullptr;
        if (slot && !*slot) *slot = unescaped(Text::trimmed(line.substr(equals + 1)));
    }
    // A missing Type compares unequal to "Application" and refuses the entry, while a missing
    // Hidden compares unequal to "true" and lets it through.
    if (!name || name->empty() || type != "Application" || hidden == "true") return std::nullopt;
    return name;
}

// Makes "/usr/share/" and "/usr/share" compare equal; the root "/" keeps its only slash.
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

InstalledApps InstalledApps::scanning(const std::vector<std::string>& folders) {
    std::map<std::string, std::string> apps;
    for (const std::string& folder : folders) {
        const auto names = sys::calls().listDirectory(folder.c_str());
        if (!names) continue;
        for (const std::string& entry : *names) {
            const std::string_view file = entry;
            // The strict size test leaves out a file called just ".desktop", which would have no
            // name before the suffix.
            if (file.size() > kDesktopSuffix.size() && file.ends_with(kDesktopSuffix)) {
                const auto contents = sys::readContents(Paths::appending(folder, file), kDesktopEntryLimit);
                const auto name = contents ? applicationName(*contents) : std::nullopt;
                if (!name) continue;
                apps[normalise(*name)] = *name;
                // Packages are named after the entry's file name ("code_1.85.1_amd64.deb",
                // "org.example.App.flatpakref") more often than after its Name.
                apps[normalise(file.substr(0, file.size() - kDesktopSuffix.size()))] = *name;
            } else if (file.size() > kAppImageSuffix.size() && file.ends_with(kAppImageSuffix)) {
                // An AppImage keeps the name it was downloaded under, version and build included.
                const std::string_view stem = file.substr(0, file.size() - kAppImageSuffix.size());
                const auto kept = namingWords(stem);
                // "Foo-Bar-1.2.AppImage" is shown as "Foo Bar" under the key "foobar". When no
                // word survives, as in "setup-1.0.AppImage", the whole stem serves as the name.
                const std::string name = kept.empty() ? std::string(stem) : joined(kept, " ");
                apps[normalise(name)] = name;
            }
        }
    }
    return InstalledApps(std::move(apps));
}

// Collects the system folders most important first, then walks them backwards. With the default
// list the result starts with the system-wide flatpak exports, then the user's flatpak exports,
// /usr/share and /usr/local/share, and ends with the user's two own folders.
std::vector<std::string> InstalledApps::standardDirs(const std::string& home) {
    std::vector<std::string> system; // most important first, as $XDG_DATA_DIRS lists them
    auto add = [&](std::string dir) {
        dir = withoutTrailingSlashes(std::move(dir));
        // Empty and relative pieces are dropped. A repeated folder keeps its first place, so
        // flatpak folders already listed in the variable are not moved by the calls to add further
        // down.
        if (dir.starts_with('/') && std::find(system.begin(), system.end(), dir) == system.end()) {
            system.push_back(std::move(dir));
        }
    };
    const char* listed = std::getenv("XDG_DATA_DIRS");
    // A variable that is set but empty counts as unset.
    const std::string dirs = listed && *listed ? listed : "/usr/local/share/:/usr/share/";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        add(dirs.substr(start, end - start));
        start = end + 1;
    }
    const std::string dataHome = Paths::dataHome(home);
    add(Paths::appending(dataHome, "flatpak/exports/share"));
    add("/var/lib/flatpak/exports/share");

    std::vector<std::string> folders;
    for (auto it = system.rbegin(); it != system.rend(); ++it)
        folders.push_back(Paths::appending(*it, "applications"));
    folders.push_back(Paths::appending(dataHome, "applications"));
    folders.push_back(Paths::appending(home, "Applications"));
    return folders;
}

// A default-constructed object holds no table, so callers get a shared empty one; being static, it
// outlives every reference handed out.
const std::map<std::string, std::string>& InstalledApps::apps() const {
    static const std::map<std::string, std::string> none;
    return apps_ ? *apps_ : none;
}

// "code_1.85.1_amd64.deb" comes down to "code", which must then equal a table key in full; a
// partial match does not count.
std::optional<std::string> InstalledApps::match(std::string_view installerName) const {
    std::string words;
    for (const std::string_view word : namingWords(Paths::stem(installerName)))
        words.append(word);
    const std::string key = normalise(words);
    // Keys under three letters would fit unrelated files too easily. This also covers the empty
    // key of a name made only of version and noise words.
    if (Text::graphemeCount(key) < 3) return std::nullopt;
    const auto found = apps().find(key);
    if (found == apps().end()) return std::nullopt;
    return found->second;
}

// Composing after lower-casing gives an accented name one key whether its accents were stored
// separately or not. As digits are dropped, names that differ only in a number share a key.
std::string InstalledApps::normalise(std::string_view name) {
    return Text::lettersOnly(Text::nfc(Text::lowercased(name)));
}

} // namespace lumaro
