/*
 * Loads the desktop's MIME database into maps and answers from them which type an extension has,
 * which types that type descends from, and which broad families it belongs to. Loading must finish
 * for all folders before any family is worked out, because aliases and parent links from one
 * folder may complete those of another. The constructor then turns each type an extension maps to
 * into a set of marks gathered from the type and its ancestors, and the marks into a set of family
 * bits. Later queries only read these maps; a type met for the first time in a query is worked out
 * afresh and not stored.
 */
#include "Platform/System/TypeRegistry.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <set>
#include <unordered_set>

namespace lumaro::sys {
namespace {

// Families that the MIME database does not gather under one parent type.
const std::unordered_set<std::string>& archiveTypes() {
    // Built on the first call, so a registry made while other globals are still being set up finds
    // the table filled. The two tables of office formats and the composite one do the same.
    static const std::unordered_set<std::string> types{
        "application/zip",
        "application/x-zip-compressed",
        "application/x-tar",
        "application/gzip",
        "application/x-gzip",
        "application/x-bzip",
        "application/x-bzip2",
        "application/x-xz",
        "application/x-lzma",
        "application/x-lzip",
        "application/x-lz4",
        "application/zstd",
        "application/x-zstd-compressed-tar",
        "application/x-compress",
        "application/x-7z-compressed",
        "application/vnd.rar",
        "application/x-rar",
        "application/x-rar-compressed",
        "application/x-compressed-tar",
        "application/x-bzip-compressed-tar",
        "application/x-bzip2-compressed-tar",
        "application/x-xz-compressed-tar",
        "application/x-lzma-compressed-tar",
        "application/x-tarz",
        "application/x-archive",
        "application/x-cpio",
        "application/x-lha",
        "application/x-lhz",
        "application/x-arj",
        "application/x-ace",
        "application/x-stuffit",
        "application/x-stuffitx",
        "application/vnd.ms-cab-compressed",
        "application/x-xar",
        "application/x-zoo",
    };
    return types;
}

// A type found here, or descending from one found here, also loses its place in the archive
// family; see computeConforms. The same holds for the next two tables.
const std::unordered_set<std::string>& presentationTypes() {
    static const std::unordered_set<std::string> types{
        "application/vnd.ms-powerpoint",
        "application/vnd.openxmlformats-officedocument.presentationml.presentation",
        "application/vnd.openxmlformats-officedocument.presentationml.slideshow",
        "application/vnd.openxmlformats-officedocument.presentationml.template",
        "application/vnd.ms-powerpoint.presentation.macroenabled.12",
        "application/vnd.oasis.opendocument.presentation",
        "application/vnd.oasis.opendocument.presentation-template",
        "application/vnd.apple.keynote",
        "application/x-iwork-keynote-sffkey",
        "application/vnd.sun.xml.impress",
    };
    return types;
}

const std::unordered_set<std::string>& spreadsheetTypes() {
    static const std::unordered_set<std::string> types{
        "application/vnd.ms-excel",
        "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
        "application/vnd.openxmlformats-officedocument.spreadsheetml.template",
        "application/vnd.ms-excel.sheet.macroenabled.12",
        "application/vnd.oasis.opendocument.spreadsheet",
        "application/vnd.oasis.opendocument.spreadsheet-template",
        "application/vnd.apple.numbers",
        "application/x-iwork-numbers-sffnumbers",
        "application/vnd.sun.xml.calc",
        "application/x-gnumeric",
    };
    return types;
}

// PDF and RTF appear here as well as having marks of their own, so each belongs to two families at
// once.
const std::unordered_set<std::string>& compositeTypes() {
    static const std::unordered_set<std::string> types{
        "application/pdf",
        "application/rtf",
        "application/msword",
        "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
        "application/vnd.openxmlformats-officedocument.wordprocessingml.template",
        "application/vnd.ms-word.document.macroenabled.12",
        "application/vnd.oasis.opendocument.text",
        "application/vnd.oasis.opendocument.text-template",
        "application/vnd.apple.pages",
        "application/x-iwork-pages-sffpages",
        "application/vnd.sun.xml.writer",
        "application/epub+zip",
        "application/x-abiword",
    };
    return types;
}

// substr cuts the count to what `s` holds, so a string shorter than the prefix compares unequal
// instead of reading past its end.
bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Changes ASCII letters only and ignores the locale, so the bytes of a UTF-8 extension pass
// through unharmed. Stored keys and looked-up extensions both go through here; they must keep
// using the same folding or lookups miss.
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    });
    return out;
}

bool hasUpper(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](unsigned char c) { return c >= 'A' && c <= 'Z'; });
}

// Keeps empty fields, so positions stay meaningful: "50:image/png:*.png" gives three fields,
// "a::b" gives "a", "" and "b", and an empty line gives one empty field.
std::vector<std::string> splitFields(const std::string& line, char sep) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t end = line.find(sep, start);
        fields.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return fields;
}

} // namespace

std::vector<std::string> TypeRegistry::defaultMimeFolders() {
    std::vector<std::string> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored as if it were unset, and the folder under HOME is taken
    // instead.
    if (dataHome && *dataHome == '/') {
        folders.push_back(std::string(dataHome) + "/mime");
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        folders.push_back(std::string(home) + "/.local/share/mime");
    }
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // With HOME=/home/u and neither XDG variable set, the result is /home/u/.local/share/mime,
    // /usr/local/share/mime, /usr/share/mime. The constructor relies on this order, most important
    // first.
    const std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    for (const auto& dir : splitFields(list, ':')) {
        if (!dir.empty() && dir.front() == '/') folders.push_back(dir + "/mime");
    }
    return folders;
}

const TypeRegistry& TypeRegistry::shared() {
    // The first call reads the environment and the database, and other threads calling meanwhile
    // wait for it. Changes to either afterwards are not seen by this registry.
    static const TypeRegistry registry(defaultMimeFolders());
    return registry;
}

TypeRegistry::TypeRegistry(const std::vector<std::string>& mimeFolders) {
    // Least important first, so that a more important folder's entry replaces an equal one.
    for (auto it = mimeFolders.rbegin(); it != mimeFolders.rend(); ++it)
        readFolder(*it);
    // Shared by the whole loop, so ancestors common to many types, such as text/plain, are walked
    // once.
    std::unordered_map<std::string, unsigned> known;
    for (const auto& [ext, glob] : byExtension_) {
        if (families_.contains(glob.type)) continue;
        const unsigned typeMarks = marks(glob.type, known);
        unsigned bits = 0;
        // The bound names the last family: a family added after rtf needs a new bound here. A type
        // whose only marks are pdf and composite (16 + 256) gets the family bits for pdf and
        // compositeContent, 32 + 512.
        for (int f = 0; f <= static_cast<int>(TypeFamily::rtf); ++f) {
            if (computeConforms(typeMarks, static_cast<TypeFamily>(f))) bits |= 1u << f;
        }
        families_.emplace(glob.type, bits);
    }
}

// Adds one folder to what earlier calls gathered; a file that cannot be opened adds nothing.
// Entries of globs2 go through `local` first because ties are settled differently inside a file
// and between folders: the first entry wins inside, the later folder wins between.
void TypeRegistry::readFolder(const std::string& folder) {
    std::unordered_map<std::string, Glob> local;
    if (std::ifstream globs(folder + "/globs2"); globs) {
        std::string line;
        while (std::getline(globs, line)) {
            if (line.empty() || line.front() == '#') continue;
            const auto fields = splitFields(line, ':');
            if (fields.size() < 3) continue;
            const std::string& pattern = fields[2];
            // Takes plain suffix patterns only, with something after the dot. "*.tar.gz" is kept
            // under "tar.gz", while a whole-name pattern such as "makefile" is passed over.
            if (pattern.size() < 3 || !startsWith(pattern, "*.")) continue;
            const std::string ext = pattern.substr(2);
            // Lookups are exact matches in a hash map, so a suffix that still holds wildcards
            // could not be found by them.
            if (ext.find_first_of("*?[]") != std::string::npos) continue;
            const bool caseSensitive = fields.size() > 3 && fields[3].find("cs") != std::string::npos;
            if (caseSensitive && hasUpper(ext)) continue; // we look up lower-cased extensions only
            int weight = 50;
            try {
                // stoi throws on a weight that is no number or does not fit an int; such a line is
                // dropped and the reading goes on.
                weight = std::stoi(fields[0]);
            } catch (...) {
                continue;
            }
            // Within one file the first entry of the highest weight wins.
            auto [pos, inserted] = local.try_emplace(lower(ext), Glob{weight, fields[1]});
            if (!inserted && weight > pos->second.weight) pos->second = Glob{weight, fields[1]};
        }
    }
    for (auto& [ext, glob] : local) {
        auto [pos, inserted] = byExtension_.try_emplace(ext, glob);
        // Weight counts before folder: an entry of weight 50 gives way to a more important
        // folder's 50 or 60, but not to its 40.
        if (!inserted && glob.weight >= pos->second.weight) pos->second = std::move(glob);
    }
    if (std::ifstream subclasses(folder + "/subclasses"); subclasses) {
        std::string child, parent;
        while (subclasses >> child >> parent) {
            // Parents add up over the folders instead of replacing one another. Names are stored
            // as written, since the aliases that may rename them are read later.
            auto& list = parents_[child];
            if (std::find(list.begin(), list.end(), parent) == list.end()) list.push_back(parent);
        }
    }
    if (std::ifstream aliases(folder + "/aliases"); aliases) {
        std::string alias, canonical;
        while (aliases >> alias >> canonical)
            aliases_[alias] = canonical;
    }
}

std::string TypeRegistry::resolveAlias(const std::string& type) const {
    const auto it = aliases_.find(type);
    // Takes a single step: with a → b and b → c, asking for a gives b.
    return it == aliases_.end() ? type : it->second;
}

// Expects the extension without its dot. The answer is the name globs2 uses, with no alias
// resolved; families_ is keyed by that same name, so it can be passed straight to conforms.
std::optional<std::string> TypeRegistry::typeForExtension(std::string_view extension) const {
    if (extension.empty()) return std::nullopt;
    const auto it = byExtension_.find(lower(extension));
    if (it == byExtension_.end()) return std::nullopt;
    return it->second.type;
}

// Goes breadth first, which puts nearer ancestors before farther ones. If a's parents are b and c,
// and both have parent d, the result is a, b, c, d.
std::vector<std::string> TypeRegistry::lineage(const std::string& type) const {
    std::vector<std::string> out;
    std::set<std::string> seen;
    std::deque<std::string> queue{resolveAlias(type)};
    while (!queue.empty()) {
        std::string current = std::move(queue.front());
        queue.pop_front();
        // A type reached by two ways is queued twice and dropped here the second time; this also
        // ends a loop in the database.
        if (!seen.insert(current).second) continue;
        // Must come before the move below, which empties `current`.
        for (auto& parent : parentsOf(current))
            queue.push_back(std::move(parent));
        out.push_back(std::move(current));
    }
    return out;
}

bool TypeRegistry::conforms(const std::string& type, TypeFamily family) const {
    if (const auto it = families_.find(type); it != families_.end()) {
        return (it->second & (1u << static_cast<int>(family))) != 0;
    }
    // A fresh map for each call keeps this method from writing to the registry, which threads
    // share without a lock.
    std::unordered_map<std::string, unsigned> known;
    return computeConforms(marks(type, known), family);
}

// Judges the name alone; ancestors are added by marks(). One name can earn several marks:
// application/pdf gets both pdf and composite.
unsigned TypeRegistry::ownMarks(const std::string& type) {
    unsigned marks = 0;
    const auto mark = [&marks](Mark m, bool on) {
        if (on) marks |= 1u << static_cast<int>(m);
    };
    mark(Mark::video, startsWith(type, "video/"));
    mark(Mark::image, startsWith(type, "image/"));
    mark(Mark::audio, startsWith(type, "audio/"));
    mark(Mark::archive, archiveTypes().contains(type));
    mark(Mark::pdf, type == "application/pdf");
    mark(Mark::plainText, type == "text/plain");
    mark(Mark::presentation, presentationTypes().contains(type));
    mark(Mark::spreadsheet, spreadsheetTypes().contains(type));
    mark(Mark::composite, compositeTypes().contains(type));
    mark(Mark::rtf, type == "application/rtf" || type == "text/rtf");
    return marks;
}

std::vector<std::string> TypeRegistry::parentsOf(const std::string& type) const {
    std::vector<std::string> parents;
    if (const auto it = parents_.find(type); it != parents_.end()) {
        for (const auto& parent : it->second)
            parents.push_back(resolveAlias(parent));
    }
    // Every text type is a kind of plain text, whether or not the database says so.
    if (startsWith(type, "text/") && type != "text/plain") parents.emplace_back("text/plain");
    return parents;
}

unsigned TypeRegistry::marks(const std::string& type,
                             std::unordered_map<std::string, unsigned>& known) const {
    // Each type's marks, its own and its ancestors', are worked out once and kept in `known`. The walk
    // is depth first without recursion, as deep as a hand-made database may go, and gathers the types
    // of a loop in the database into one group that shares its marks (Tarjan's components).
    struct Visit {
        std::size_t order = 0;
        std::size_t low = 0;
        std::size_t place = 0; // in `group`
        unsigned marks = 0;
        bool grouping = true; // on the stack of types whose group is not complete yet
    };
    struct Frame {
        std::string type;
        std::vector<std::string> parents;
        std::size_t next = 0;
    };
    const std::string start = resolveAlias(type);
    if (const auto it = known.find(start); it != known.end()) return it->second;

    std::unordered_map<std::string, Visit> visits;
    std::vector<std::string> group;
    std::vector<Frame> frames;
    const auto enter = [&](const std::string& entered) {
        // Order and low both start as the number of types visited so far, and place is where the
        // type will stand in `group`, so this must run before the push below.
        visits.emplace(entered, Visit{visits.size(), visits.size(), group.size(), ownMarks(entered), true});
        group.push_back(entered);
        frames.push_back(Frame{entered, parentsOf(entered), 0});
    };
    enter(start);
    while (!frames.empty()) {
        Frame& top = frames.back();
        // Refers into the map, not the frame, so it stays valid after the frame is popped and
        // while more visits are added.
        Visit& visit = visits.at(top.type);
        if (top.next < top.parents.size()) {
            // Copied, because enter() grows `frames` and may move the frame that `top` refers to;
            // nothing may use `top` after that.
            const std::string parent = top.parents[top.next++];
            // Asked before `visits`, since a finished type is in both. Using its order would tie
            // this type to a group that is already closed.
            if (const auto done = known.find(parent); done != known.end()) {
                visit.marks |= done->second;
            } else if (const auto seen = visits.find(parent); seen != visits.end()) {
                visit.low = std::min(visit.low, seen->second.order); // a loop back into the group
            } else {
                enter(parent);
            }
            continue;
        }
        frames.pop_back();
        // No type entered earlier can be reached from here, so this one opened its group and
        // everything from its place onward belongs to it. With a → b → a, b (order 1) gets low 0
        // and waits; a (order 0) then closes the group, and both receive the joined marks.
        if (visit.low == visit.order) {
            unsigned marks = 0;
            const auto first = group.begin() + static_cast<std::ptrdiff_t>(visit.place);
            for (auto it = first; it != group.end(); ++it)
                marks |= visits.at(*it).marks;
            for (auto it = first; it != group.end(); ++it) {
                visits.at(*it).grouping = false;
                known.emplace(*it, marks);
            }
            group.erase(first, group.end());
            visit.marks = marks;
        }
        if (!frames.empty()) {
            Visit& below = visits.at(frames.back().type);
            below.marks |= visit.marks;
            // Only an unfinished group passes its low down; a closed one is an ancestor, not part
            // of a loop with the type below.
            if (visit.grouping) below.low = std::min(below.low, visit.low);
        }
    }
    // The start has order 0 and low cannot fall under that, so its group is closed by now and the
    // entry exists.
    return known.at(start);
}

// A document whose parent is application/zip carries archive and composite marks: it answers yes
// to compositeContent and no to archive.
bool TypeRegistry::computeConforms(unsigned marks, TypeFamily family) {
    const auto has = [marks](Mark m) { return (marks & (1u << static_cast<int>(m))) != 0; };
    switch (family) {
    case TypeFamily::movie:
    case TypeFamily::video:
        return has(Mark::video);
    case TypeFamily::image:
        return has(Mark::image);
    case TypeFamily::audio:
        return has(Mark::audio);
    case TypeFamily::archive:
        // Office documents are zip files underneath; to the user they are documents, not archives.
        return has(Mark::archive) && !has(Mark::presentation) && !has(Mark::spreadsheet) &&
               !has(Mark::composite);
    case TypeFamily::pdf:
        return has(Mark::pdf);
    case TypeFamily::text:
        return has(Mark::plainText);
    case TypeFamily::presentation:
        return has(Mark::presentation);
    case TypeFamily::spreadsheet:
        return has(Mark::spreadsheet);
    case TypeFamily::compositeContent:
        return has(Mark::composite);
    case TypeFamily::rtf:
        return has(Mark::rtf);
    }
    // Reached only by a value outside the enumeration.
    return false;
}

} // namespace lumaro::sys
