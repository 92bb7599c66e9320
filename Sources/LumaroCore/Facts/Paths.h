#pragma once

#include <string>
#include <string_view>

// Path text as the file system holds it: bytes, compared byte for byte.
namespace lumaro::Paths {

// The form in which folder paths are compared: symbolic links and "." / ".." resolved. A path whose
// end does not exist yet is resolved through its nearest existing ancestor, and the missing
// components are kept as written. A relative name with no existing ancestor comes back unchanged.
[[nodiscard]] std::string canonical(const std::string& path);

// "/a/b.txt" → "b.txt"; trailing slashes are ignored; "/" → "/".
[[nodiscard]] std::string lastComponent(std::string_view path);

// "/a/b" → "/a", "/a" → "/", "a" → "", "/" → "/".
[[nodiscard]] std::string parent(std::string_view path);
// The same, as a view into `path`.
[[nodiscard]] std::string_view parentView(std::string_view path);

// `folder` + "/" + `component`, without doubling the slash.
[[nodiscard]] std::string appending(std::string_view folder, std::string_view component);

// Text after the last "." of a name ("tar.gz" → "gz"); empty for no dot, a leading dot only
// (".bashrc") or a trailing dot. Case is kept.
[[nodiscard]] std::string_view extension(std::string_view name);

// The name without "." + its extension ("report.pdf" → "report").
[[nodiscard]] std::string_view stem(std::string_view name);

// `path` is `folder` itself or lies below it (by whole components: "/a/bc" is not inside "/a/b").
[[nodiscard]] bool isSameOrInside(std::string_view path, std::string_view folder);
[[nodiscard]] bool isInside(std::string_view path, std::string_view folder);

// The user's home folder: $LUMARO_HOME when set (tests and demos never touch the real home),
// else $HOME, else the password database. No trailing slash.
[[nodiscard]] std::string home();

// The user's data folder belonging to `home`: $XDG_DATA_HOME when it is an absolute path, else
// home + "/.local/share". With $LUMARO_HOME set the home is a stand-in and the variable is ignored,
// so nothing reaches the real data folder.
[[nodiscard]] std::string dataHome(const std::string& home);

// The user's settings folder belonging to `home`, where programs keep their profiles: $XDG_CONFIG_HOME
// when it is an absolute path, else home + "/.config"; likewise ignored under a stand-in home.
[[nodiscard]] std::string configHome(const std::string& home);

// Where short-lived private files go: $XDG_RUNTIME_DIR (the user's own, in memory) when it is an
// absolute path, else $TMPDIR, else /tmp.
[[nodiscard]] std::string scratch();

// The desktop's Trash folder of the user whose home is `home`: "Trash" in its data folder.
[[nodiscard]] std::string homeTrash(const std::string& home);

} // namespace lumaro::Paths
