#pragma once

#include "LumaroCore/Common/Json.h"

#include <optional>
#include <string>
#include <string_view>

// Paths are the file system's bytes and need not be UTF-8, which JSON text must be. A path that is
// UTF-8 is saved as it is, so the file stays readable; one that is not is saved under its key in a
// readable form (each bad byte a replacement character, which loses it) and, exactly, under the key
// followed by "Bytes": printable ASCII as it is, every other byte and "%" as "%" and two hex digits.
// Older files have only the readable form and are read as before.
namespace lumaro::PathJson {

void put(Json& object, std::string_view key, const std::string& path);

// The path under `key`: its exact bytes when saved, else its text; nothing when missing or null.
// A value of the wrong shape throws DecodeError naming the key, as `jsonOptional` does.
[[nodiscard]] std::optional<std::string> optional(const Json& object, std::string_view key);
// As above; missing throws DecodeError too.
[[nodiscard]] std::string require(const Json& object, std::string_view key);

} // namespace lumaro::PathJson
