/*
 * Gives UTF-8 text the Unicode operations the rest of the code needs: canonical comparison,
 * lower-casing, trimming and cutting into user-perceived characters. Most of the work goes through
 * ICU's UTF-16 strings, with shortcuts for ASCII that must give the same answers as the ICU path.
 * Where ICU cannot supply a normalizer or break iterator, the functions fall back to unnormalized
 * text or to single code points instead of failing.
 */
#include "LumaroCore/Text.h"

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

// Looked up once, on first use. ICU owns the instance, so it must not be deleted; null means it
// could not be had.
const icu::Normalizer2* nfcNormalizer() {
    static const icu::Normalizer2* normalizer = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
        return U_SUCCESS(status) ? n : nullptr;
    }();
    return normalizer;
}

// Malformed UTF-8 turns into U+FFFD here, so text that goes through ICU and back may differ from
// its input.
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
    return U_SUCCESS(status) ? out : u;
}

} // namespace

bool isAscii(std::string_view text) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative and pass the
    // test.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string nfc(std::string_view text) {
    if (isAscii(text)) return std::string(text);
    return utf8(normalized(text));
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Both sides have to be ASCII for this shortcut. The Kelvin sign U+212A normalizes to a plain
    // "K", so an ASCII text can equal a non-ASCII one.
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
    // The root locale keeps the result independent of the user's language; under Turkish rules "I"
    // would become a dotless "ı" and disagree with the ASCII branch.
    u.toLower(icu::Locale::getRoot());
    return utf8(u);
}

std::size_t graphemeCount(std::string_view text) {
    if (text.empty()) return 0;
    const icu::UnicodeString u = unicode(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) return static_cast<std::size_t>(u.countChar32());
    it->setText(u);
    std::size_t count = 0;
    // Each step lands on the end of one character, so the steps add up to the count: "e" followed
    // by U+0301 is one.
    for (int32_t pos = it->next(); pos != icu::BreakIterator::DONE; pos = it->next())
        ++count;
    return count;
}

// Returns a view into the original bytes, with nothing normalized or replaced. A malformed byte is
// not white space and stops the trimming, and text that is all white space gives an empty view.
std::string_view trimmedWhitespaceAndNewlines(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(bytes, begin, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
}

// Pieces come out in composed form, so callers can compare them with == and still treat both
// spellings of "é" as equal.
std::vector<std::string> graphemes(std::string_view text) {
    std::vector<std::string> out;
    if (isAscii(text)) {
        // In ASCII only a carriage return followed by a line feed joins into one character.
        out.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            const size_t length = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
            out.emplace_back(text.substr(i, length));
            i += length - 1;
        }
        return out;
    }
    const icu::UnicodeString u = normalized(text);
    UErrorCode status = U_ZERO_ERROR;
    // Kept for each thread because creating one is costly and a break iterator cannot be shared
    // between threads in use.
    thread_local std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (!it) {
        for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1))
            out.push_back(utf8(u.tempSubStringBetween(i, u.moveIndex32(i, 1))));
        return out;
    }
    // The iterator outlives the call, so it has to be given this call's text before it is moved.
    it->setText(u);
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next())
        out.push_back(utf8(u.tempSubStringBetween(start, end)));
    return out;
}

} // namespace lumaro::Text
