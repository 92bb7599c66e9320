#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// A quick pass over JSON text that builds nothing: where one member of the top-level object lies. It
// answers only when sure that the JSON library's parser takes the whole text as it is, so that a part
// of it can be parsed alone; whatever it is unsure of (an escaped surrogate, a number that might be out
// of range, the key written with escapes or given twice, a byte-order mark, any fault) it leaves to that
// parser, which says what is wrong and where.
namespace lumaro::JsonSkim {

struct Span {
    std::size_t offset = 0;
    std::size_t length = 0;
    bool operator==(const Span&) const = default;
};

// The text of the list under `key` of the top-level object in `text`, when `text` is surely valid
// JSON and holds that key exactly once, written without escapes, with a list as its value.
[[nodiscard]] std::optional<Span> topLevelList(std::string_view text, std::string_view key);

} // namespace lumaro::JsonSkim
