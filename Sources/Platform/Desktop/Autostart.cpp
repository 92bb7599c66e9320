/*
 * Turns starting at login on and off through a desktop entry in the autostart folder. configHome()
 * chooses the configuration directory, from which the constructor derives the folder and the
 * entry's path. setEnabled() removes the entry, or builds it with entryText() and puts it in place
 * through a temporary file and a rename. Nothing is cached: isEnabled() reads the file each time,
 * and every outcome carries its answer, so the caller learns what is on disk and not what was
 * asked for.
 */
#include "Platform/Desktop/Autostart.h"

#include "Platform/System/FileWriting.h"
#include "Platform/System/UniqueFd.h"

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumaro::desktop {
namespace {

[[nodiscard]] bool validUtf8(const std::string& text) {
    const QByteArray bytes = QByteArray::fromStdString(text);
    // Malformed bytes decode to a replacement character, which encodes to different bytes, so the
    // round trip no longer matches.
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// Exec takes a command line: the program is quoted, with the characters that stay special inside
// quotes escaped, and every % doubled so no field code is expanded. The key file then escapes its
// backslashes once more.
[[nodiscard]] std::string execValue(const std::string& program) {
    // A program /opt/a$b becomes "/opt/a\$b" in quotes after the first pass and "/opt/a\\$b" after
    // the second; a single backslash in the path ends up as four.
    std::string quoted = "\"";
    for (const char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        if (c == '%') {
            quoted += '%';
        }
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (const char c : quoted) {
        if (c == '\\') {
            value += '\\';
        }
        value += c;
    }
    return value;
}

[[nodiscard]] std::string errorText(int error) {
    return std::strerror(error);
}

// The value of `key` in the [Desktop Entry] group, as written.
[[nodiscard]] std::optional<std::string> entryValue(const std::string& text, const std::string& key) {
    bool inGroup = false;
    std::size_t start = 0;
    // Reaching text.size() is allowed so that a last line without a newline is read like the
    // others.
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.front() == '[') {
            // Any other group header ends the group, so keys of an action group are not mistaken
            // for the entry's own.
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup) {
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        auto name = line.substr(0, equals);
        while (!name.empty() && name.back() == ' ') {
            name.pop_back();
        }
        // The first match wins, and the whole name must be equal: a translated key such as
        // Name[de] does not answer for Name.
        if (name == key) {
            auto value = line.substr(equals + 1);
            while (!value.empty() && (value.front() == ' ')) {
                value.erase(value.begin());
            }
            return value;
        }
    }
    return std::nullopt;
}

} // namespace

std::string configHome(const std::optional<std::string>& lumaroHome,
                       const std::optional<std::string>& xdgConfigHome, const std::string& home) {
    if (lumaroHome && !lumaroHome->empty()) {
        return *lumaroHome + "/.config";
    }
    // A relative path is passed over, as the XDG base directory rules ask, and the home directory
    // is used instead.
    if (xdgConfigHome && !xdgConfigHome->empty() && xdgConfigHome->front() == '/') {
        return *xdgConfigHome;
    }
    return home + "/.config";
}

Autostart::Autostart(std::string configHome)
    : folder_(std::move(configHome) + "/autostart"), entryPath_(folder_ + "/lumaro.desktop") {}

std::optional<std::string> Autostart::entryText(const std::string& program) {
    if (program.empty() || program.front() != '/' || !validUtf8(program)) {
        return std::nullopt;
    }
    for (const char c : program) {
        // The cast matters where char is signed: bytes of non-ASCII letters would be negative and
        // count as control characters. A newline let through would begin a new line in the entry.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return std::nullopt;
        }
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Lumaro\n"
           "Comment=Files new downloads away\n"
           "Exec=" +
           execValue(program) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool Autostart::isEnabled() const {
    std::ifstream file(entryPath_, std::ios::binary);
    if (!file) {
        return false;
    }
    std::string text(64 * 1024, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    // A missing key compares unequal to both words, so an entry with neither key counts as
    // enabled.
    return entryValue(text, "Hidden") != "true" && entryValue(text, "X-GNOME-Autostart-enabled") != "false";
}

Autostart::Outcome Autostart::setEnabled(bool on, const std::string& program) const {
    if (!on) {
        if (::unlink(entryPath_.c_str()) != 0 && errno != ENOENT) {
            return {isEnabled(), "Can't remove " + entryPath_ + ": " + errorText(errno)};
        }
        return {isEnabled(), std::nullopt};
    }
    const auto text = entryText(program);
    if (!text) {
        return {isEnabled(), "The program's path can't be written into a desktop entry"};
    }
    sys::makeFolders(folder_, 0700);
    // In the same folder as the entry, so the rename stays within one file system and replaces the
    // old file in one step.
    std::string temporary = folder_ + "/.lumaro.desktop.XXXXXX";
    // mkostemp() writes the chosen name over the X's, so it needs a writable, null-terminated
    // buffer.
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    sys::UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC)); // mode 0600
    if (!fd) {
        return {isEnabled(), "Can't write in " + folder_ + ": " + errorText(errno)};
    }
    temporary.assign(name.data());
    const auto fail = [&](const std::string& what) {
        // Copied first, since unlink() and the file access in isEnabled() may overwrite errno.
        const int error = errno;
        ::unlink(temporary.c_str());
        return Outcome{isEnabled(), what + ": " + errorText(error)};
    };
    // The contents are flushed before the rename, so a crash does not leave the final name on a
    // half-written file.
    if (!sys::writeAll(fd.get(), *text) || ::fsync(fd.get()) != 0) {
        return fail("Can't write " + temporary);
    }
    if (fd.close() != 0) {
        return fail("Can't write " + temporary);
    }
    if (std::rename(temporary.c_str(), entryPath_.c_str()) != 0) {
        return fail("Can't replace " + entryPath_);
    }
    (void)sys::flushFolder(folder_);
    return {isEnabled(), std::nullopt};
}

} // namespace lumaro::desktop
