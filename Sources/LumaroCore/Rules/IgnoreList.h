#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Files the user asked Lumaro to leave alone: extension entries (".log") and name patterns with
// "*" and "?" ("invoice-*"). Characters are user-perceived characters, equal when canonically
// equivalent; letter case is ignored when matching.
namespace lumaro::IgnoreList {

// Why a typed entry is refused, with the sentence the settings window shows.
class Problem final {
public:
    enum Value : std::uint8_t { empty, hasFolder, matchesEverything };

    constexpr Problem(Value value) : value_(value) {}   // NOLINT: converts like the enum it wraps
    constexpr operator Value() const { return value_; } // NOLINT: lets `switch` and `==` work

    static constexpr std::array<Value, 3> allCases{empty, hasFolder, matchesEverything};

    [[nodiscard]] std::string_view message() const;

private:
    Value value_;
};

// The entry as it is to be stored (trimmed, "*.log" written ".log"), or why it cannot be.
[[nodiscard]] std::variant<std::string, Problem> normalize(std::string_view typed);

// ".log", ".tar.gz": a dot, at least one more character, and no "*", "?" or space.
[[nodiscard]] bool isExtension(std::string_view entry);

// The first entry, in list order and spelled as stored, that covers the file name.
[[nodiscard]] std::optional<std::string> match(std::string_view fileName,
                                               const std::vector<std::string>& entries);

// The whole text fits the whole pattern: "*" is any run of characters, "?" exactly one.
[[nodiscard]] bool glob(std::string_view pattern, std::string_view text);

} // namespace lumaro::IgnoreList
