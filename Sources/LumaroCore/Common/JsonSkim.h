#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

// A quick pass over JSON text that builds nothing: where members of the top-level object lie. It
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

// The text of the list under each of `keys` in the top-level object of `text`, in the order of the
// keys: nothing for one that is missing, given more than once or not a list, and nothing for any unless
// `text` is surely valid JSON whose top-level keys are all written without escapes.
[[nodiscard]] std::vector<std::optional<Span>> topLevelLists(std::string_view text,
                                                             std::initializer_list<std::string_view> keys);

} // namespace lumaro::JsonSkim
