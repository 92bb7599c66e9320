#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace lumaro {

// How a route acts, saved as its raw word.
class RouteMode final {
public:
    enum Value : std::uint8_t {
        ask,       // propose the destination; the user decides
        automatic, // "auto": move without asking, when the model allows it
        off,       // stay in the list, propose nothing
    };

    constexpr RouteMode(Value value = ask) : value_(value) {} // NOLINT: converts like the enum it wraps
    constexpr operator Value() const { return value_; }       // NOLINT: lets `switch` and `==` work

    static constexpr std::array<Value, 3> allCases{ask, automatic, off};

    // Exactly "ask", "auto" and "off", case-sensitively.
    [[nodiscard]] static std::optional<RouteMode> fromRaw(std::string_view raw);
    [[nodiscard]] std::string_view rawValue() const;

private:
    Value value_;
};

void to_json(nlohmann::json& j, const RouteMode& mode);
void from_json(const nlohmann::json& j, RouteMode& mode); // DecodeError for an unknown word

} // namespace lumaro
