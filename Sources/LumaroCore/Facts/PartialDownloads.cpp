/*
 * Recognises unfinished downloads by name alone, without looking at the disk. One check asks
 * whether a name is that of a partial, hidden or lock file; the other pairs a partial name with
 * the finished name it may take on. Both compare the extension in lower case against the same set,
 * so "REPORT.PART" counts too, while the rest of the name is compared byte for byte.
 */
#include "LumaroCore/Facts/PartialDownloads.h"

#include "LumaroCore/Common/Text.h"
#include "LumaroCore/Facts/Paths.h"

#include <algorithm>

namespace lumaro::PartialDownloads {
namespace {

constexpr std::size_t kRandomLength = 8;

bool isRandomPart(std::string_view text) {
    return text.size() == kRandomLength && std::ranges::all_of(text, [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-';
           });
}

} // namespace

const std::unordered_set<std::string>& extensions() {
    static const std::unordered_set<std::string> set{"crdownload", "download", "part", "partial",
                                                     "opdownload", "tmp",      "!ut",  "aria2"};
    return set;
}

bool isPartial(std::string_view name) {
    if (extensions().contains(Text::lowercased(Paths::extension(name)))) return true;
    return name.starts_with(".") || name.starts_with("~$");
}

bool mayBecome(std::string_view partial, std::string_view name) {
    const std::string_view extension = Paths::extension(partial);
    if (name.empty() || !extensions().contains(Text::lowercased(extension))) return false;
    // The set holds no empty word, so an extension stands here with its dot, and the subtraction
    // cannot run below zero: "report.pdf.part" is 15 bytes, less 4 and 1 leaves "report.pdf".
    const std::string_view unfinished = partial.substr(0, partial.size() - extension.size() - 1);
    if (unfinished == name) return true;
    // Random characters in place of the name, what follows them is the name's end: "ZT5KR1EL.pdf".
    if (unfinished.size() >= kRandomLength && isRandomPart(unfinished.substr(0, kRandomLength))) {
        const std::string_view rest = unfinished.substr(kRandomLength);
        // The size test asks for at least one byte of name before the ending, so ".pdf" fits
        // "report.pdf" but not a file called ".pdf". With nothing after the random characters,
        // only a name without an extension fits.
        if (rest.empty() ? Paths::extension(name).empty()
                         : rest.front() == '.' && name.size() > rest.size() && name.ends_with(rest))
            return true;
    }
    // Random characters as one more dot-separated part of the name: "report.ZT5KR1EL.pdf".
    for (std::size_t dot = unfinished.find('.'); dot != std::string_view::npos;
         dot = unfinished.find('.', dot + 1)) {
        const std::size_t end = dot + 1 + kRandomLength;
        if (end > unfinished.size() || (end < unfinished.size() && unfinished[end] != '.')) continue;
        if (!isRandomPart(unfinished.substr(dot + 1, kRandomLength))) continue;
        const std::string_view before = unfinished.substr(0, dot);
        const std::string_view after = unfinished.substr(end);
        // Equal total length keeps the two ends from overlapping: "report" and ".pdf" add up to
        // the 10 bytes of "report.pdf".
        if (name.size() == before.size() + after.size() && name.starts_with(before) && name.ends_with(after))
            return true;
    }
    return false;
}

} // namespace lumaro::PartialDownloads
