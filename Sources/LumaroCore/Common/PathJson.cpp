#include "LumaroCore/Common/PathJson.h"

#include "LumaroCore/Common/Text.h"

namespace lumaro::PathJson {
namespace {

std::string bytesKey(std::string_view key) {
    return std::string(key) + "Bytes";
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string escaped(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() + 8);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '%') {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        }
    }
    return out;
}

std::optional<std::string> unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

} // namespace

void put(Json& object, std::string_view key, const std::string& path) {
    // The dump writes the text with replacement characters; the exact bytes go beside it.
    object[std::string(key)] = path;
    if (!Text::isUtf8(path)) object[bytesKey(key)] = escaped(path);
}

std::optional<std::string> optional(const Json& object, std::string_view key) {
    if (const auto exact = jsonOptional<std::string>(object, bytesKey(key))) {
        if (auto bytes = unescaped(*exact)) return bytes;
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
