#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Property lists as other systems store them in extended attributes (binary or XML form).
namespace lumaro::sys::PropertyList {

// The array of strings the bytes hold; nothing when they do not parse or hold anything else
// (an array with one non-string element included).
[[nodiscard]] std::optional<std::vector<std::string>> stringArray(std::span<const std::uint8_t> bytes);

// The boolean the bytes hold; nothing when they do not parse or hold anything else.
[[nodiscard]] std::optional<bool> boolean(std::span<const std::uint8_t> bytes);

// Binary property lists of those two shapes, as another system would have written them.
[[nodiscard]] std::vector<std::uint8_t> binaryStringArray(const std::vector<std::string>& values);
[[nodiscard]] std::vector<std::uint8_t> binaryBoolean(bool value);

} // namespace lumaro::sys::PropertyList
