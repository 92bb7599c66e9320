/*
 * Matches an ICU pattern against a whole text and gives the groups as views into the caller's
 * bytes. ICU works on UTF-16, so matchWhole converts the text and keeps a table from units back to
 * byte offsets. The views last only as long as the caller's text.
 */
#include "LumaroCore/Common/Regex.h"

#include <stdexcept>
#include <string>
#include <unicode/regex.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace lumaro {

struct Regex::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

Regex::Regex(std::string_view pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    const auto text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    compiled_ = std::make_unique<Compiled>();
    compiled_->pattern.reset(icu::RegexPattern::compile(text, 0, where, status));
    if (U_FAILURE(status) || !compiled_->pattern) {
        throw std::invalid_argument("bad regular expression: " + std::string(pattern));
    }
}

// Defined here, where Compiled is complete, as the unique_ptr must be able to delete it.
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

std::optional<std::vector<std::string_view>> Regex::matchWhole(std::string_view text) const {
    // Decode by hand, noting where each UTF-16 unit's character starts in the bytes, so that the
    // match's unit indices map back to exact byte offsets.
    icu::UnicodeString units;
    // One entry per UTF-16 unit: "aé1" gives 0, 1, 3 and the closing 4, so a group over units 1 to
    // 2 is bytes 1 to 3. A character of two units gets its start twice.
    std::vector<std::size_t> byteAt;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        const auto start = static_cast<std::size_t>(i);
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) c = 0xFFFD;
        units.append(c);
        byteAt.insert(byteAt.end(), static_cast<std::size_t>(U16_LENGTH(c)), start);
    }
    // A group may end at the end of the text, one past the last unit.
    byteAt.push_back(text.size());

    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to `units` without copying it, so `units` must outlive it. Each call
    // makes its own, which keeps the shared pattern unchanged.
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(units, status));
    if (U_FAILURE(status) || !matcher || !matcher->matches(status) || U_FAILURE(status)) return std::nullopt;

    std::vector<std::string_view> groups;
    for (int32_t g = 0; g <= matcher->groupCount(); ++g) {
        const int32_t from = matcher->start(g, status);
        const int32_t to = matcher->end(g, status);
        // A group that took no part starts at -1. A failed status is cleared, or ICU would refuse
        // the calls for the groups after it.
        if (U_FAILURE(status) || from < 0) {
            status = U_ZERO_ERROR;
            groups.emplace_back();
            continue;
        }
        const std::size_t begin = byteAt[static_cast<std::size_t>(from)];
        groups.push_back(text.substr(begin, byteAt[static_cast<std::size_t>(to)] - begin));
    }
    return groups;
}

} // namespace lumaro
