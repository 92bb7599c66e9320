/*
 * Compares, counts, cuts and filters UTF-8 text by Unicode rules taken from ICU. The functions
 * decode to UTF-16 or to code points, work there and encode the result again, many with a shortcut
 * for pure ASCII that needs no ICU. When ICU cannot supply a normalizer or a break iterator, they
 * carry on with unnormalized text or with single code points instead of failing. The two trimming
 * functions return views into the caller's text, so that text must outlive them.
 */
#include "LumaroCore/Common/Text.h"

#include <algorithm>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace lumaro::Text {
namespace {

const icu::Normalizer2* nfcNormalizer() {
    // Looked up once for the whole process, and a failure is remembered too. ICU owns the object,
    // so nothing here deletes it.
    static const icu::Normalizer2* normalizer = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
        return U_SUCCESS(status) ? n : nullptr;
    }();
    return normalizer;
}

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

icu::UnicodeString normalized(std::string_view text) {
    icu::UnicodeString u = unicode(text);
    const auto* normalizer = nfcNormalizer();
    if (!normalizer) return u;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out = normalizer->normalize(u, status);
    // Text that cannot be normalized is used as decoded, so a comparison then works on its plain
    // code points.
    return U_SUCCESS(status) ? out : u;
}

} // namespace

// An empty text counts as ASCII, which hasCanonicalPrefix relies on.
bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string nfc(std::string_view text) {
    if (isAscii(text)) return std::string(text);
    return utf8(normalized(text));
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // ASCII is already in composed form, so two ASCII texts with different bytes cannot be
    // equivalent.
    if (isAscii(a) && isAscii(b)) return false;
    return normalized(a) == normalized(b);
}

bool hasCanonicalPrefix(std::string_view text, std::string_view prefix) {
    if (text.substr(0, prefix.size()) == prefix) {
        // Byte match; still refuse when the next character combines with the prefix's last one
        // (prefix "e" against "é" written as "e" + U+0301 is not a prefix under equivalence).
        if (isAscii(text.substr(prefix.size(), 1))) return true;
    } else if (isAscii(text) && isAscii(prefix)) {
        return false;
    }
    // Both sides must be composed before comparing: a precomposed "é" begins with "e" + U+0301
    // although their bytes differ.
    const icu::UnicodeString t = normalized(text);
    const icu::UnicodeString p = normalized(prefix);
    return t.startsWith(p);
}

std::string lowercased(std::string_view text) {
    if (isAscii(text)) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    icu::UnicodeString u = unicode(text);
    // The root locale turns "I" into "i", where Turkish rules would give a dotless letter.
    u.toLower(icu::Locale::getRoot());
    return utf8(u);
}

std::size_t graphemeCount(std::string_view text) {
    if (text.empty()) return 0;
    const icu::UnicodeString u = unicode(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without an iterator, code points are counted, so "e" + U+0301 gives 2 instead of 1.
    if (U_FAILURE(status) || !it) return static_cast<std::size_t>(u.countChar32());
    it->setText(u);
    std::size_t count = 0;
    // Each step lands on the end of one character: "e" + U+0301 + "x" has its stops at 2 and 3, a
    // count of 2.
    for (int32_t pos = it->next(); pos != icu::BreakIterator::DONE; pos = it->next())
        ++count;
    return count;
}

std::string_view trimmedWhitespaceAndNewlines(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        // An ill-formed byte decodes as negative and ends the trimming, so it is kept. `begin`
        // moves only once the whole character is known to be white space.
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        begin = next;
    }
    int32_t end = length;
    // Going back stops at `begin`; for text that is all white space the two are already equal and
    // the view is empty.
    while (end > begin) {
        int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(bytes, begin, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::string graphemePrefix(std::string_view text, std::size_t count) {
    // Plain ASCII is one character per byte, except a CR LF pair, which counts as one.
    if (isAscii(text) && text.find('\r') == std::string_view::npos) return std::string(text.substr(0, count));
    const icu::UnicodeString u = unicode(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // The fallback cuts after `count` code points, which may part a letter from its accent.
    if (U_FAILURE(status) || !it)
        return utf8(u.tempSubString(0, u.moveIndex32(0, static_cast<int32_t>(count))));
    it->setText(u);
    // Stays 0 for a count of 0, and stays at the last stop when the text has fewer characters than
    // asked for.
    int32_t end = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int32_t next = it->next();
        if (next == icu::BreakIterator::DONE) break;
        end = next;
    }
    return utf8(u.tempSubString(0, end));
}

bool isUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::u32string scalars(std::string_view text) {
    std::u32string out;
    // Every scalar, U+FFFD for bad bytes included, uses up at least one byte, so this is always
    // enough room.
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return out;
}

std::string utf8(std::u32string_view scalars) {
    std::string out;
    out.reserve(scalars.size());
    for (const char32_t c : scalars) {
        uint8_t buffer[U8_MAX_LENGTH];
        int32_t length = 0;
        UBool error = false;
        U8_APPEND(buffer, length, U8_MAX_LENGTH, static_cast<UChar32>(c), error);
        // Surrogates and values past U+10FFFF have no UTF-8 form; U+FFFD takes their place, so the
        // result is well-formed.
        if (error) {
            length = 0;
            U8_APPEND_UNSAFE(buffer, length, 0xFFFD);
        }
        out.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
    }
    return out;
}

std::string lettersOnly(std::string_view text) {
    if (isAscii(text)) {
        std::string out(text);
        std::erase_if(out, [](char c) { return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')); });
        return out;
    }
    std::u32string letters = scalars(text);
    // Combining marks are not letters and nothing is composed first, so "e" + U+0301 leaves just
    // "e".
    std::erase_if(letters, [](char32_t c) { return !u_isalpha(static_cast<UChar32>(c)); });
    return utf8(letters);
}

bool hasNumeric(std::string_view text) {
    const std::u32string all = scalars(text);
    return std::any_of(all.begin(), all.end(), [](char32_t c) {
        return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
    });
}

bool isControl(char32_t c) {
    const auto category = u_charType(static_cast<UChar32>(c));
    return category == U_CONTROL_CHAR || category == U_FORMAT_CHAR;
}

bool isIllegal(char32_t c) {
    const auto code = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(code, UCHAR_NONCHARACTER_CODE_POINT)) return true;
    UVersionInfo age{};
    u_charAge(code, age);
    const bool unassigned = age[0] == 0 && age[1] == 0;
    // The age is the Unicode version that first assigned the code point, 0.0 if none did. Age 3.2
    // passes; 4.0 fails on the first number.
    return unassigned || age[0] > 3 || (age[0] == 3 && age[1] > 2);
}

std::vector<std::string> graphemes(std::string_view text) {
    std::vector<std::string> out;
    if (isAscii(text)) {
        // In ASCII only a carriage return followed by a line feed joins into one character.
        out.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            // The pair is taken as one piece of 2 bytes, and i then moves by 1 here and 1 in the
            // loop. A carriage return alone gives 1.
            const size_t length = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
            out.emplace_back(text.substr(i, length));
            i += length - 1;
        }
        return out;
    }
    const icu::UnicodeString u = normalized(text);
    UErrorCode status = U_ZERO_ERROR;
    // Built on a thread's first call with text past ASCII and kept for later ones. Only that call
    // writes `status`, so the test below looks at the pointer.
    thread_local std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (!it) {
        for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1))
            out.push_back(utf8(u.tempSubStringBetween(i, u.moveIndex32(i, 1))));
        return out;
    }
    // The iterator outlives the call, so it must get the new text before it is moved.
    it->setText(u);
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next())
        out.push_back(utf8(u.tempSubStringBetween(start, end)));
    return out;
}

std::string controlsShown(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Going byte by byte cannot damage longer characters: their bytes are all 0x80 or above,
        // and C2 only ever starts one.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7f) {
            // U+2400 + the code, U+2421 for DEL: E2 90 80..9F, E2 90 A1.
            out += "\xE2\x90";
            // A line feed, 0x0A, gives 0x80 + 0x0A = 0x8A, so E2 90 8A, which is U+240A.
            out += static_cast<char>(byte == 0x7f ? 0xA1 : 0x80 + byte);
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // C1 controls are C2 followed by 80 to 9F in UTF-8. Both bytes give way to one U+FFFD,
            // while a C2 at the very end is kept.
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace lumaro::Text
