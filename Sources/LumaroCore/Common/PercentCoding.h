#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Bytes written as text, each byte that may not stand as it is as "%XX" (upper-case hexadecimal).
namespace lumaro::PercentCoding {

// `bytes` with every byte for which `plain` answers false written as "%XX".
[[nodiscard]] std::string encoded(std::string_view bytes, const std::function<bool(unsigned char)>& plain);
// The bytes back; nothing when a "%" is not followed by two hexadecimal digits.
[[nodiscard]] std::optional<std::string> decoded(std::string_view text);

} // namespace lumaro::PercentCoding
