#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Unicode text rules for names and words that people see and type. File names are bytes on Linux
// and need not be valid UTF-8: invalid sequences read as U+FFFD here, so use these results for
// comparing and counting only, never as a path.
namespace lumaro::Text {

// Canonical composition (NFC): a decomposed "é" and a precomposed one give the same bytes.
[[nodiscard]] std::string nfc(std::string_view text);

// Equal by canonical equivalence.
[[nodiscard]] bool canonicallyEqual(std::string_view a, std::string_view b);

// `text` begins with `prefix`, by canonical equivalence and case-sensitively.
[[nodiscard]] bool hasCanonicalPrefix(std::string_view text, std::string_view prefix);

// Full Unicode lower-casing, independent of the user's locale.
[[nodiscard]] std::string lowercased(std::string_view text);

// User-perceived characters (extended grapheme clusters).
[[nodiscard]] std::size_t graphemeCount(std::string_view text);

[[nodiscard]] bool isAscii(std::string_view text);

// Well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
[[nodiscard]] bool isUtf8(std::string_view text);

// The text without spaces and tabs at either end; line breaks stay.
[[nodiscard]] std::string_view trimmed(std::string_view text);

// The first `count` user-perceived characters.
[[nodiscard]] std::string graphemePrefix(std::string_view text, std::size_t count);

// The Unicode scalars of the text, and back to UTF-8.
[[nodiscard]] std::u32string scalars(std::string_view text);
[[nodiscard]] std::string utf8(std::u32string_view scalars);

// Only the letters of the text (general category L, of any script), in order.
[[nodiscard]] std::string lettersOnly(std::string_view text);

// The text holds a character with a numeric value: a digit of any script, "²", "Ⅻ", "五".
[[nodiscard]] bool hasNumeric(std::string_view text);

// `text` with each control character (C0, DEL, C1) in a form a person can see: C0 and DEL as their
// Unicode control pictures ("␀", "␊", "␡"), C1 as U+FFFD. Everything else, invalid bytes included,
// is kept as it is. For names quoted in sentences, where a NUL or a line break would hide or break up
// the name.
[[nodiscard]] std::string controlsShown(std::string_view text);

// General category Cc or Cf.
[[nodiscard]] bool isControl(char32_t c);

// A noncharacter, or a code point that Unicode 3.2 had not assigned yet.
[[nodiscard]] bool isIllegal(char32_t c);

// `text` without any white space or line break (Unicode White_Space: tabs, no-break and ideographic
// spaces, line separators, ...) at either end; the bytes in between are kept exactly.
[[nodiscard]] std::string_view trimmedWhitespaceAndNewlines(std::string_view text);

// The user-perceived characters of `text` in canonical composition, one string each, so that two
// canonically equivalent characters compare equal byte for byte.
[[nodiscard]] std::vector<std::string> graphemes(std::string_view text);

} // namespace lumaro::Text
