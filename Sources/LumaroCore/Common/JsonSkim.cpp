/*
 * Checks JSON text in one forward pass and notes where chosen lists lie, without building any
 * values. topLevelLists walks the members of the outer object itself and hands the value of each
 * to Skim, which checks it down to its last bracket. They share one cursor that never moves back,
 * so the offsets taken before and after a value give its span. A failed check may leave the cursor
 * in the middle of a value, which is why a refusal ends the whole pass with an empty answer.
 */
#include "LumaroCore/Common/JsonSkim.h"

#include <array>
#include <vector>

namespace lumaro::JsonSkim {
namespace {

// Bytes a string holds as they are: printable ASCII other than the quote and the backslash.
constexpr std::array<bool, 256> plainBytes = [] {
    std::array<bool, 256> plain{};
    // 0x7F is plain too, as JSON bars only the control bytes below 0x20.
    for (int c = 0x20; c < 0x80; ++c)
        plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return plain;
}();

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class Skim {
public:
    explicit Skim(std::string_view text)
        : begin_(reinterpret_cast<const unsigned char*>(text.data())), p_(begin_),
          end_(begin_ + text.size()) {}

    [[nodiscard]] std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }
    [[nodiscard]] bool atEnd() const { return p_ == end_; }
    // Needs a byte at the cursor, so call it only after space() has answered true.
    [[nodiscard]] unsigned char peek() const { return *p_; }

    // Skips white space; false at the end of the text.
    bool space() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
        return p_ < end_;
    }

    // Moves only on a match, so a caller can try one byte after another; at the end of the text it
    // answers false.
    bool take(unsigned char c) {
        if (p_ == end_ || *p_ != c) return false;
        ++p_;
        return true;
    }

    // A string, from its opening quote; `escaped` tells whether it held any escape.
    bool string(bool& escaped) {
        escaped = false;
        if (!take('"')) return false;
        for (;;) {
            while (p_ < end_ && plainBytes[*p_])
                ++p_;
            if (p_ == end_) return false;
            const unsigned char c = *p_++;
            if (c == '"') return true;
            if (c == '\\') {
                escaped = true;
                if (!escape()) return false;
            } else if (c < 0x20 || !utf8(c)) {
                return false;
            }
        }
    }

    // Any value, lists and objects with all they hold.
    bool value() {
        std::vector<unsigned char> open; // the closing bracket of each list or object under way
        // Each turn reads one value. The stack of brackets stands in for recursion, so deep
        // nesting takes a byte a level on the heap and no call stack. For [1,{"a":2}] it holds ],
        // then ] and }, and is empty again after the last bracket.
        for (;;) {
            if (!space()) return false;
            const unsigned char c = *p_;
            bool escaped = false;
            if (c == '{' || c == '[') {
                ++p_;
                const unsigned char close = c == '{' ? '}' : ']';
                if (!space()) return false;
                // Only here may a bracket close with no value before it: after a comma the loop
                // demands a value, so [1,] is refused.
                if (*p_ == close) {
                    ++p_;
                } else {
                    open.push_back(close);
                    // The first key is read here and later ones after their comma, so the loop
                    // always restarts at a value.
                    if (close == '}' && !member()) return false;
                    continue;
                }
            } else if (c == '"') {
                if (!string(escaped)) return false;
            } else if (c == '-' || isDigit(c)) {
                if (!number()) return false;
            } else if (!word("true") && !word("false") && !word("null")) {
                return false;
            }
            // A value ends: a comma goes on to the next, a bracket closes what holds it.
            for (;;) {
                // Tested before white space is skipped, so the cursor stops right behind the value
                // and a span measured from it has no trailing blanks.
                if (open.empty()) return true;
                if (!space()) return false;
                if (*p_ == ',') {
                    ++p_;
                    if (open.back() == '}' && !member()) return false;
                    break;
                }
                if (*p_ != open.back()) return false;
                ++p_;
                open.pop_back();
            }
        }
    }

private:
    // A member's key and colon.
    bool member() {
        bool escaped = false;
        return space() && string(escaped) && space() && take(':');
    }

    bool word(std::string_view w) {
        if (static_cast<std::size_t>(end_ - p_) < w.size()) return false;
        if (std::string_view(reinterpret_cast<const char*>(p_), w.size()) != w) return false;
        p_ += w.size();
        return true;
    }

    // A number by the grammar of JSON. The parser refuses one out of a double's range, so long ones
    // and long exponents are left to it.
    bool number() {
        const unsigned char* start = p_;
        (void)take('-');
        // A leading 0 stands alone: in 01 the number ends after the 0, and the caller then finds a
        // 1 where a comma or bracket must be.
        if (take('0')) {
        } else if (p_ < end_ && isDigit(*p_)) {
            while (p_ < end_ && isDigit(*p_))
                ++p_;
        } else {
            return false;
        }
        if (take('.')) {
            if (p_ == end_ || !isDigit(*p_)) return false;
            while (p_ < end_ && isDigit(*p_))
                ++p_;
        }
        // At most 100 characters here and two exponent digits below keep the value under 10^199,
        // well within a double.
        if (p_ - start > 100) return false;
        if (take('e') || take('E')) {
            if (!take('+')) (void)take('-');
            const unsigned char* digits = p_;
            while (p_ < end_ && isDigit(*p_))
                ++p_;
            if (p_ == digits || p_ - digits > 2) return false;
        }
        return true;
    }

    // After a backslash. An escaped surrogate is left to the parser, which pairs them.
    bool escape() {
        if (p_ == end_) return false;
        const unsigned char c = *p_++;
        switch (c) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            return true;
        case 'u': {
            if (end_ - p_ < 4) return false;
            int code = 0;
            for (int i = 0; i < 4; ++i) {
                const int digit = hexValue(*p_++);
                if (digit < 0) return false;
                code = code * 16 + digit;
            }
            // The digits build up in base 16: 00e9 gives 14 * 16 + 9 = 233.
            return code < 0xD800 || code > 0xDFFF;
        }
        default:
            return false;
        }
    }

    // The rest of a character whose first byte `lead` was not ASCII: well-formed UTF-8 only, no
    // overlong forms, no surrogates, nothing past U+10FFFF.
    bool utf8(unsigned char lead) {
        // Bounds for the next byte. Only the second byte is ever narrowed: E0 80 would be
        // overlong, ED A0 a surrogate, F4 90 past U+10FFFF.
        unsigned char low = 0x80, high = 0xBF;
        int more = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (end_ - p_ < more) return false;
        for (int i = 0; i < more; ++i) {
            const unsigned char next = *p_++;
            if (next < low || next > high) return false;
            low = 0x80;
            high = 0xBF;
        }
        return true;
    }

    const unsigned char* const begin_;
    const unsigned char* p_;
    const unsigned char* const end_;
};

} // namespace

std::vector<std::optional<Span>> topLevelLists(std::string_view text,
                                               std::initializer_list<std::string_view> keys) {
    // One empty entry per key, so the answer has the same size and order whether or not the text
    // is accepted.
    const std::vector<std::optional<Span>> none(keys.size());
    std::vector<std::optional<Span>> found(keys.size());
    std::vector<int> seen(keys.size(), 0);
    Skim skim(text);
    if (!skim.space() || !skim.take('{') || !skim.space()) return none;
    if (!skim.take('}')) {
        for (;;) {
            const std::size_t keyStart = skim.offset();
            bool escaped = false;
            // An escape could spell a wanted key in other bytes, which the comparison below would
            // miss.
            if (!skim.string(escaped) || escaped) return none;
            // For {"a":[1]} the key starts at 1 and the cursor now stands at 4, so this takes 1
            // byte from 2. The list then starts at 5 with length 3.
            const std::string_view name = text.substr(keyStart + 1, skim.offset() - keyStart - 2);
            if (!skim.space() || !skim.take(':') || !skim.space()) return none;
            const std::size_t valueStart = skim.offset();
            const bool list = skim.peek() == '[';
            if (!skim.value()) return none;
            std::size_t k = 0;
            for (const std::string_view key : keys) {
                // Non-lists are counted too, so a key given once as a number and once as a list
                // still counts as doubled.
                if (name == key && ++seen[k] == 1 && list)
                    found[k] = Span{valueStart, skim.offset() - valueStart};
                ++k;
            }
            if (!skim.space()) return none;
            if (skim.take('}')) break;
            if (!skim.take(',') || !skim.space()) return none;
        }
    }
    (void)skim.space();
    if (!skim.atEnd()) return none;
    for (std::size_t k = 0; k < found.size(); ++k) {
        if (seen[k] > 1) found[k].reset();
    }
    return found;
}

} // namespace lumaro::JsonSkim
