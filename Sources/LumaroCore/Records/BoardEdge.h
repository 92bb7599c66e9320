#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace lumaro {

// The screen edge the board sits on, saved as its raw word ("bottom", "top", "left", "right").
class BoardEdge final {
public:
    enum Value : std::uint8_t { bottom, top, left, right };

    constexpr BoardEdge(Value value = bottom) : value_(value) {} // NOLINT: converts like the enum it wraps
    constexpr operator Value() const { return value_; }          // NOLINT: lets `switch` and `==` work

    static constexpr std::array<Value, 4> allCases{bottom, top, left, right};

    // Exactly the four raw words, case-sensitively.
    [[nodiscard]] static std::optional<BoardEdge> fromRaw(std::string_view raw);
    [[nodiscard]] std::string_view rawValue() const;

    [[nodiscard]] std::string_view title() const; // "Bottom", "Top", "Left", "Right"
    [[nodiscard]] bool isSide() const { return value_ == left || value_ == right; }

private:
    Value value_;
};

void to_json(nlohmann::json& j, const BoardEdge& edge);
void from_json(const nlohmann::json& j, BoardEdge& edge); // DecodeError for an unknown word

} // namespace lumaro
