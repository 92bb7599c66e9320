/*
 * Turns 16-byte identifiers into 36-character text and back, and carries them through JSON and
 * hash tables. JSON goes through the same two conversions, so letter case is not kept: an
 * identifier read in lower case is written in upper case.
 */
#include "LumaroCore/Common/Uuid.h"

#include "LumaroCore/Common/Json.h"
#include "Platform/System/RandomUuid.h"

#include <cstring>

namespace lumaro {

Uuid Uuid::random() {
    // The result is dereferenced unchecked, so the system's text must have the shape parse
    // accepts.
    return *parse(sys::randomUuidText());
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Uuid id;
    size_t byte = 0;
    for (size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        auto nibble = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        const int hi = nibble(text[i]);
        // The dashes split the digits into groups of even length, so a pair never straddles a
        // dash, and 32 digits fill exactly 16 bytes. "3f" gives 3 << 4 | 15, which is 63.
        const int lo = i + 1 < text.size() ? nibble(text[i + 1]) : -1;
        if (hi < 0 || lo < 0) return std::nullopt;
        id.bytes[byte++] = static_cast<std::uint8_t>(hi << 4 | lo);
        i += 2;
    }
    return id;
}

std::string Uuid::string() const {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(hex[bytes[i] >> 4]);
        out.push_back(hex[bytes[i] & 0x0F]);
    }
    return out;
}

void to_json(nlohmann::json& j, const Uuid& id) {
    j = id.string();
}

void from_json(const nlohmann::json& j, Uuid& id) {
    if (!j.is_string()) throw DecodeError("expected a UUID string");
    const auto parsed = Uuid::parse(j.get_ref<const std::string&>());
    if (!parsed) throw DecodeError("not a UUID: " + j.get<std::string>());
    id = *parsed;
}

} // namespace lumaro

size_t std::hash<lumaro::Uuid>::operator()(const lumaro::Uuid& id) const noexcept {
    std::uint64_t a = 0, b = 0;
    std::memcpy(&a, id.bytes.data(), 8);
    std::memcpy(&b, id.bytes.data() + 8, 8);
    // Without the multiplication, every identifier with two equal halves would hash to 0.
    return static_cast<size_t>(a ^ (b * 0x9E3779B97F4A7C15ull));
}
