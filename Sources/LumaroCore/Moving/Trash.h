#pragma once

#include "Platform/System/FileIdentity.h"

#include <optional>
#include <string>
#include <string_view>

// The desktop's Trash, shared with the file managers: the user's own Trash in the data folder for
// files on its file system; for files on other drives, the Trash at the top of that drive
// (".Trash/<uid>" when the drive offers a shared sticky ".Trash", else ".Trash-<uid>"). Each trashed
// file has an info file beside the Trash's files that says where it came from and when.
namespace lumaro::Trash {

struct Trashed {
    std::string path;
    sys::FileIdentity identity;
};

// Moves the file at `path`, examined as `examined`, into the Trash of its file system and answers
// where it is there. The info file is written first and exclusively, so it claims the name; then the
// file is renamed in. A taken name gets a number; a name too long to carry the info file's suffix is
// shortened. Throws `MoveError`: `sourceMissing`, `notPermitted` (the file's folder refused), `noTrash`
// (no Trash can be used on that file system), `changed` (another file had taken the name meanwhile: it
// is put back), `failed`.
[[nodiscard]] Trashed put(const std::string& path, const sys::FileIdentity& examined);

// The file trashed as `trashed` has been taken out and put back at `original` (or a numbered name
// beside it): removes its info file, when that still says it came from `original`.
void forget(const std::string& trashed, const std::string& original);

// The path as an info file holds it: every byte but unreserved letters, digits, "-._~" and "/" as
// "%XX".
[[nodiscard]] std::string escaped(std::string_view path);
// Nothing for a malformed escape.
[[nodiscard]] std::optional<std::string> unescaped(std::string_view text);

} // namespace lumaro::Trash
