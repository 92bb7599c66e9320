/*
 * Handles paths as plain text and finds the user's base folders from the environment. Only
 * `canonical` asks the file system about a path; the other path helpers cut and compare bytes, so
 * ".." and symbolic links mean nothing to them. Callers that compare folders across links
 * therefore need `canonical` first. Trash and data folders are built from the home passed in, yet
 * the environment is read again at each call.
 */
#include "LumaroCore/Facts/Paths.h"

#include "Platform/System/Sys.h"

#include <algorithm>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace lumaro::Paths {
namespace {

std::string_view trimTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

} // namespace

std::string canonical(const std::string& path) {
    const auto& realpath = sys::calls().realpath;
    if (auto resolved = realpath(path.c_str())) return *resolved;
    // Resolve the nearest ancestor that exists and keep the missing components as written. Once an
    // ancestor fails to resolve, every path below it fails too, so the nearest one that resolves is
    // found by halving: a deep path that does not exist costs a few calls rather than one per level.
    std::vector<std::string_view> ancestors{path};
    // Collects the path and its ancestors, nearest first, until "/" (its own parent) or the first
    // component of a relative path (no parent). For "/a/b/c" that is "/a/b/c", "/a/b", "/a", "/".
    for (;;) {
        const std::string_view up = parentView(ancestors.back());
        if (up.empty() || up == ancestors.back()) break;
        ancestors.push_back(up);
    }
    const size_t top = ancestors.size() - 1;
    std::string base(ancestors[top]);
    // Level 0 has failed already, so the search starts at 1. For "/a/b/c/d" where only "/a"
    // exists, the levels run to 4: level 3 ("/a") resolves, level 2 ("/a/b") fails, and `found`
    // ends at 3.
    size_t low = 1, found = top + 1; // past the top: nothing resolves
    while (low < found) {
        const size_t middle = low + (found - low) / 2;
        if (auto resolved = realpath(std::string(ancestors[middle]).c_str())) {
            base = std::move(*resolved);
            found = middle;
        } else {
            low = middle + 1;
        }
    }
    // Adds the unresolved components back from the outermost inwards, in the example "b", "c",
    // "d". When nothing resolved, the base is still the topmost text, so a relative path is
    // rebuilt as it was.
    for (size_t level = std::min(found, top); level-- > 0;) {
        if (!base.empty() && base.back() != '/') base.push_back('/');
        base += lastComponent(ancestors[level]);
    }
    return base;
}

std::string lastComponent(std::string_view path) {
    path = trimTrailingSlashes(path);
    if (path == "/") return "/";
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string_view parentView(std::string_view path) {
    path = trimTrailingSlashes(path);
    if (path == "/") return path;
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    // A slash at the very front is the root itself and has to stay, or "/a" would give an empty
    // parent.
    if (slash == 0) return path.substr(0, 1);
    return trimTrailingSlashes(path.substr(0, slash));
}

std::string parent(std::string_view path) {
    return std::string(parentView(path));
}

std::string appending(std::string_view folder, std::string_view component) {
    std::string out(folder);
    if (out.empty()) return std::string(component);
    if (out.back() != '/') out.push_back('/');
    out.append(component);
    return out;
}

std::string_view extension(std::string_view name) {
    const size_t slash = name.rfind('/');
    if (slash != std::string_view::npos) name = name.substr(slash + 1);
    const size_t dot = name.rfind('.');
    // A dot in front marks a hidden file rather than an extension. A trailing dot gives empty text
    // by the substring below.
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

std::string_view stem(std::string_view name) {
    const size_t slash = name.rfind('/');
    if (slash != std::string_view::npos) name = name.substr(slash + 1);
    const std::string_view ext = extension(name);
    // Without an extension the whole name is the stem, a trailing dot included: "notes." stays
    // "notes.".
    if (ext.empty()) return name;
    return name.substr(0, name.size() - ext.size() - 1);
}

bool isSameOrInside(std::string_view path, std::string_view folder) {
    folder = trimTrailingSlashes(folder);
    path = trimTrailingSlashes(path);
    if (path == folder) return true;
    return isInside(path, folder);
}

bool isInside(std::string_view path, std::string_view folder) {
    folder = trimTrailingSlashes(folder);
    path = trimTrailingSlashes(path);
    // The root ends in the slash that the general test looks for after the folder: in "/a" the
    // byte at index 1 is "a", so "/" needs its own rule.
    if (folder == "/") return path.size() > 1 && path.front() == '/';
    return path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
           path[folder.size()] == '/';
}

std::string home() {
    for (const char* name : {"LUMARO_HOME", "HOME"}) {
        // A variable that is set but empty counts as unset, and the next source is tried.
        if (const char* value = std::getenv(name); value && *value) {
            return std::string(trimTrailingSlashes(value));
        }
    }
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::string dataHome(const std::string& home) {
    const char* override = std::getenv("LUMARO_HOME");
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative value is ignored, since it would point to a different folder with each working
    // directory.
    if (!(override && *override) && xdg && xdg[0] == '/') return std::string(trimTrailingSlashes(xdg));
    return appending(home, ".local/share");
}

std::string configHome(const std::string& home) {
    const char* override = std::getenv("LUMARO_HOME");
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (!(override && *override) && xdg && xdg[0] == '/') return std::string(trimTrailingSlashes(xdg));
    return appending(home, ".config");
}

std::string scratch() {
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        if (const char* value = std::getenv(name); value && value[0] == '/') {
            return std::string(trimTrailingSlashes(value));
        }
    }
    return "/tmp";
}

std::string homeTrash(const std::string& home) {
    return appending(dataHome(home), "Trash");
}

} // namespace lumaro::Paths
