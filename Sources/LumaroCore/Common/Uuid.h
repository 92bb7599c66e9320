#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro {

// A random (version 4) identifier, written as upper-case hexadecimal text in 8-4-4-4-12 groups.
struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    [[nodiscard]] static Uuid random();
    // Accepts either case; nothing for any other shape.
    [[nodiscard]] static std::optional<Uuid> parse(std::string_view text);
    [[nodiscard]] std::string string() const;

    auto operator<=>(const Uuid&) const = default;
};

void to_json(nlohmann::json& j, const Uuid& id);
void from_json(const nlohmann::json& j, Uuid& id); // throws on anything but UUID text

} // namespace lumaro

template <>
struct std::hash<lumaro::Uuid> {
    size_t operator()(const lumaro::Uuid& id) const noexcept;
};
