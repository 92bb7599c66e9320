/*
 * Turns what the user typed into an entry fit for storing, and tests file names against stored
 * entries. Both jobs cut their text into whole characters with Text::graphemes and compare those
 * rather than bytes, so an accented letter counts as one character for "?". Storing keeps the
 * typed letter case; match lower-cases entry and name itself, then compares the name's end for an
 * extension entry and runs glob for the rest.
 */
#include "LumaroCore/Rules/IgnoreList.h"

#include "LumaroCore/Common/Text.h"
#include "LumaroCore/Common/Wording.h"

#include <algorithm>
#include <initializer_list>

namespace lumaro::IgnoreList {
namespace {

using Characters = std::vector<std::string>;

bool holdsAny(Characters::const_iterator begin, Characters::const_iterator end,
              std::initializer_list<std::string_view> wanted) {
    return std::any_of(begin, end, [&](const std::string& c) {
        return std::find(wanted.begin(), wanted.end(), c) != wanted.end();
    });
}

bool isExtension(const Characters& entry) {
    return entry.size() >= 2 && entry.front() == "." &&
           !holdsAny(entry.begin(), entry.end(), {"*", "?", " "});
}

// Walks both lists once and remembers only the latest star. Giving an earlier star more characters
// could not help, since the latest one can already take any run. "a*bc" against "abbc": the star
// first takes nothing, "c" fails at the second "b", the star takes one "b", and the rest fits.
bool glob(const Characters& pattern, const Characters& text) {
    size_t t = 0, p = 0, mark = 0;
    std::optional<size_t> star;
    while (t < text.size()) {
        // A star is always a wildcard, even opposite a "*" in the name: taken as that one character,
        // it could never be returned to, and "*ab" would miss "*aab".
        if (p < pattern.size() && pattern[p] == "*") {
            star = p;
            mark = t;
            ++p;
        } else if (p < pattern.size() && (pattern[p] == "?" || pattern[p] == text[t])) {
            ++t;
            ++p;
        } else if (star) {
            p = *star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    // The text is used up, so only stars, which may stand for nothing, can be left over:
    // "invoice-*" fits "invoice-".
    while (p < pattern.size() && pattern[p] == "*")
        ++p;
    return p == pattern.size();
}

} // namespace

std::string_view Problem::message() const {
    switch (value_) {
    case empty:
        return "Type an extension like .log or a name pattern like invoice-*.";
    case hasFolder:
        return "Ignore entries are file names, not folders: leave out / and :.";
    case matchesEverything:
        return Wording::ignoreMatchesEverything;
    }
    return {};
}

std::variant<std::string, Problem> normalize(std::string_view typed) {
    std::string entry(Text::trimmedWhitespaceAndNewlines(typed));
    Characters characters = Text::graphemes(entry);
    // "*.log" means the extension; "*.lo?" and "*.*" stay patterns.
    if (characters.size() >= 2 && characters[0] == "*" && characters[1] == "." &&
        !holdsAny(characters.begin() + 2, characters.end(), {"*", "?"})) {
        // The star is a single byte, so erasing one byte keeps `entry` in step with `characters`.
        entry.erase(0, 1);
        characters.erase(characters.begin());
    }
    // Has to come before the all_of test below, which is true for an empty list and would report
    // the wrong problem.
    if (characters.empty()) return Problem::empty;
    if (holdsAny(characters.begin(), characters.end(), {"/", ":"})) return Problem::hasFolder;
    if (std::all_of(characters.begin(), characters.end(),
                    [](const std::string& c) { return c == "*" || c == "?" || c == "."; })) {
        return Problem::matchesEverything;
    }
    return entry;
}

bool isExtension(std::string_view entry) {
    return isExtension(Text::graphemes(entry));
}

std::optional<std::string> match(std::string_view fileName, const std::vector<std::string>& entries) {
    if (entries.empty()) return std::nullopt;
    const Characters name = Text::graphemes(Text::lowercased(fileName));
    for (const std::string& stored : entries) {
        const Characters entry = Text::graphemes(Text::lowercased(stored));
        // The name must be longer than the extension, so ".log" covers "server.log" but not a file
        // called just ".log".
        const bool covers = isExtension(entry) ? name.size() > entry.size() &&
                                                     std::equal(entry.rbegin(), entry.rend(), name.rbegin())
                                               : glob(entry, name);
        if (covers) return stored;
    }
    return std::nullopt;
}

bool glob(std::string_view pattern, std::string_view text) {
    return glob(Text::graphemes(pattern), Text::graphemes(text));
}

} // namespace lumaro::IgnoreList
