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

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool anyIn(const std::vector<std::string>& lineage, const std::unordered_set<std::string>& set) {
    return std::any_of(lineage.begin(), lineage.end(), [&](const std::string& t) { return set.contains(t); });
}

bool anyPrefixed(const std::vector<std::string>& lineage, std::string_view prefix) {
    return std::any_of(lineage.begin(), lineage.end(),
                       [&](const std::string& t) { return startsWith(t, prefix); });
}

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
    if (dataHome && *dataHome == '/') {
        folders.push_back(std::string(dataHome) + "/mime");
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        folders.push_back(std::string(home) + "/.local/share/mime");
    }
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    for (const auto& dir : splitFields(list, ':')) {
        if (!dir.empty() && dir.front() == '/') folders.push_back(dir + "/mime");
    }
    return folders;
}

const TypeRegistry& TypeRegistry::shared() {
    static const TypeRegistry registry(defaultMimeFolders());
    return registry;
}

TypeRegistry::TypeRegistry(const std::vector<std::string>& mimeFolders) {
    // Least important first, so that a more important folder's entry replaces an equal one.
    for (auto it = mimeFolders.rbegin(); it != mimeFolders.rend(); ++it)
        readFolder(*it);
    for (const auto& [ext, glob] : byExtension_) {
        if (families_.contains(glob.type)) continue;
        unsigned bits = 0;
        for (int f = 0; f <= static_cast<int>(TypeFamily::rtf); ++f) {
            if (computeConforms(glob.type, static_cast<TypeFamily>(f))) bits |= 1u << f;
        }
        families_.emplace(glob.type, bits);
    }
}

void TypeRegistry::readFolder(const std::string& folder) {
    std::unordered_map<std::string, Glob> local;
    if (std::ifstream globs(folder + "/globs2"); globs) {
        std::string line;
        while (std::getline(globs, line)) {
            if (line.empty() || line.front() == '#') continue;
            const auto fields = splitFields(line, ':');
            if (fields.size() < 3) continue;
            const std::string& pattern = fields[2];
            if (pattern.size() < 3 || !startsWith(pattern, "*.")) continue;
            const std::string ext = pattern.substr(2);
            if (ext.find_first_of("*?[]") != std::string::npos) continue;
            const bool caseSensitive = fields.size() > 3 && fields[3].find("cs") != std::string::npos;
            if (caseSensitive && hasUpper(ext)) continue; // we look up lower-cased extensions only
            int weight = 50;
            try {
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
        if (!inserted && glob.weight >= pos->second.weight) pos->second = std::move(glob);
    }
    if (std::ifstream subclasses(folder + "/subclasses"); subclasses) {
        std::string child, parent;
        while (subclasses >> child >> parent) {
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
    return it == aliases_.end() ? type : it->second;
}

std::optional<std::string> TypeRegistry::typeForExtension(std::string_view extension) const {
    if (extension.empty()) return std::nullopt;
    const auto it = byExtension_.find(lower(extension));
    if (it == byExtension_.end()) return std::nullopt;
    return it->second.type;
}

std::vector<std::string> TypeRegistry::lineage(const std::string& type) const {
    std::vector<std::string> out;
    std::set<std::string> seen;
    std::deque<std::string> queue{resolveAlias(type)};
    while (!queue.empty()) {
        std::string current = std::move(queue.front());
        queue.pop_front();
        if (!seen.insert(current).second) continue;
        out.push_back(current);
        if (const auto it = parents_.find(current); it != parents_.end()) {
            for (const auto& parent : it->second)
                queue.push_back(resolveAlias(parent));
        }
        // Every text type is a kind of plain text, whether or not the database says so.
        if (startsWith(current, "text/") && current != "text/plain") queue.emplace_back("text/plain");
    }
    return out;
}

bool TypeRegistry::conforms(const std::string& type, TypeFamily family) const {
    if (const auto it = families_.find(type); it != families_.end()) {
        return (it->second & (1u << static_cast<int>(family))) != 0;
    }
    return computeConforms(type, family);
}

bool TypeRegistry::computeConforms(const std::string& type, TypeFamily family) const {
    const auto chain = lineage(type);
    switch (family) {
    case TypeFamily::movie:
    case TypeFamily::video:
        return anyPrefixed(chain, "video/");
    case TypeFamily::image:
        return anyPrefixed(chain, "image/");
    case TypeFamily::audio:
        return anyPrefixed(chain, "audio/");
    case TypeFamily::archive:
        // Office documents are zip files underneath; to the user they are documents, not archives.
        return anyIn(chain, archiveTypes()) && !anyIn(chain, presentationTypes()) &&
               !anyIn(chain, spreadsheetTypes()) && !anyIn(chain, compositeTypes());
    case TypeFamily::pdf:
        return std::find(chain.begin(), chain.end(), "application/pdf") != chain.end();
    case TypeFamily::text:
        return std::find(chain.begin(), chain.end(), "text/plain") != chain.end();
    case TypeFamily::presentation:
        return anyIn(chain, presentationTypes());
    case TypeFamily::spreadsheet:
        return anyIn(chain, spreadsheetTypes());
    case TypeFamily::compositeContent:
        return anyIn(chain, compositeTypes());
    case TypeFamily::rtf:
        return std::find(chain.begin(), chain.end(), "application/rtf") != chain.end() ||
               std::find(chain.begin(), chain.end(), "text/rtf") != chain.end();
    }
    return false;
}

} // namespace lumaro::sys
