#include "LumaroCore/Common/PathJson.h"

#include "LumaroCore/Common/PercentCoding.h"
#include "LumaroCore/Common/Text.h"

namespace lumaro::PathJson {
namespace {

std::string bytesKey(std::string_view key) {
    return std::string(key) + "Bytes";
}

// Printable ASCII stays readable; "%" itself and every other byte is escaped.
std::string escaped(std::string_view bytes) {
    return PercentCoding::encoded(
        bytes, [](unsigned char byte) { return byte >= 0x20 && byte < 0x7F && byte != '%'; });
}

} // namespace

void put(Json& object, std::string_view key, const std::string& path) {
    // The dump writes the text with replacement characters; the exact bytes go beside it.
    object[std::string(key)] = path;
    if (!Text::isUtf8(path)) object[bytesKey(key)] = escaped(path);
}

std::optional<std::string> optional(const Json& object, std::string_view key) {
    if (const auto exact = jsonOptional<std::string>(object, bytesKey(key))) {
        if (auto bytes = PercentCoding::decoded(*exact)) return bytes;
        throw DecodeError("invalid \"" + bytesKey(key) + "\"");
    }
    return jsonOptional<std::string>(object, key);
}

std::string require(const Json& object, std::string_view key) {
    auto path = optional(object, key);
    if (!path) throw DecodeError("missing or invalid \"" + std::string(key) + "\"");
    return std::move(*path);
}

} // namespace lumaro::PathJson
