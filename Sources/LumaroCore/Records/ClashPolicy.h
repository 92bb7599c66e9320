#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace lumaro {

// What a move does when the destination folder already holds a file of the same name.
class ClashPolicy final {
public:
    enum Value : std::uint8_t {
        keepBoth, // move under a numbered free name
        skip,     // leave the file where it is
        ask,      // let the user decide
    };

    constexpr ClashPolicy(Value value = keepBoth)
        : value_(value) {}                              // NOLINT: converts like the enum it wraps
    constexpr operator Value() const { return value_; } // NOLINT: lets `switch` and `==` work

    // Also the order in which the settings window lists them.
    static constexpr std::array<Value, 3> allCases{keepBoth, skip, ask};

    // Exactly the three raw words ("keepBoth", "skip", "ask"), case-sensitively.
    [[nodiscard]] static std::optional<ClashPolicy> fromRaw(std::string_view raw);
    [[nodiscard]] std::string_view rawValue() const;

    [[nodiscard]] std::string_view title() const; // "Keep Both", "Skip", "Ask"

private:
    Value value_;
};

void to_json(nlohmann::json& j, const ClashPolicy& policy);
void from_json(const nlohmann::json& j, ClashPolicy& policy); // DecodeError for an unknown word

} // namespace lumaro
