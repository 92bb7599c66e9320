/*
 * Recognises numbered folders as one series and rebuilds their names. split cuts a name around its
 * last run of digits, and name puts such parts together again. listedMembers splits each entry of
 * a folder and keeps the directories whose prefix and suffix both agree, sorted by number.
 */
#include "LumaroCore/Rules/Series.h"

#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Facts/Screenshots.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/Sys.h"

#include <algorithm>

namespace lumaro::Series {
namespace {

// Bytes of multi-byte UTF-8 characters never pass, so cutting at a digit cannot break a character
// apart.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

// "Season 2 Episode 04 end" gives prefix "Season 2 Episode ", number 4, suffix " end" and padding
// 2.
std::optional<Split> split(std::string_view name) {
    size_t end = name.size();
    while (end > 0 && !isDigit(name[end - 1]))
        --end;
    if (end == 0) return std::nullopt;
    size_t start = end;
    while (start > 0 && isDigit(name[start - 1]))
        --start;
    const std::string_view run = name.substr(start, end - start);
    // Too long a last run refuses the whole name; earlier runs are not tried, so "Part 2 20240131"
    // has no split. The limit also keeps the sum below far from overflow.
    if (run.size() > maxDigits) return std::nullopt;

    Split out;
    for (const char c : run)
        out.number = out.number * 10 + (c - '0');
    // A lone "0" is not padded, and "10" gives 0 even when its siblings are written "04".
    out.padding = run.size() >= 2 && run.front() == '0' ? static_cast<std::int64_t>(run.size()) : 0;
    out.prefix = std::string(name.substr(0, start));
    out.suffix = std::string(name.substr(end));
    return out;
}

// Passing a split's own padding restores its digits: 4 padded to 2 is "04", while 123 padded to 2
// stays "123".
std::string name(std::string_view prefix, std::int64_t number, std::string_view suffix, std::int64_t padTo) {
    std::string digits = std::to_string(number);
    if (static_cast<std::int64_t>(digits.size()) < padTo) {
        digits.insert(0, static_cast<size_t>(padTo) - digits.size(), '0');
    }
    std::string out(prefix);
    out.append(digits);
    out.append(suffix);
    return out;
}

std::string key(std::string_view parent, std::string_view prefix, std::string_view suffix) {
    std::string out(parent);
    out.append("|").append(prefix).append("|").append(suffix);
    return out;
}

std::vector<Member> members(const std::string& parent, std::string_view prefix, std::string_view suffix) {
    return listedMembers(parent, prefix, suffix).value_or(std::vector<Member>{});
}

std::optional<std::vector<Member>> listedMembers(const std::string& parent, std::string_view prefix,
                                                 std::string_view suffix) {
    const auto names = sys::calls().listDirectory(parent.c_str());
    if (!names) return std::nullopt;
    std::vector<Member> found;
    for (const std::string& entry : *names) {
        const auto parts = split(entry);
        // The name is tested first, so only entries that fit the series cost a file status call.
        if (!parts || parts->prefix != prefix || parts->suffix != suffix) continue;
        const auto stat = sys::statPath(Paths::appending(parent, entry), /*followLinks=*/true);
        if (!stat || !stat->isDirectory()) continue;
        found.push_back(Member{entry, parts->number, parts->padding});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Member& a, const Member& b) { return a.number < b.number; });
    return found;
}

bool containsKind(FileKind kind, const std::string& folder) {
    const auto names = sys::calls().listDirectory(folder.c_str());
    if (!names) return false;
    for (const std::string& entry : *names) {
        if (entry.starts_with('.')) continue;
        const FileKind found = FileKind::of(entry, Screenshots::looksLikeScreenshotName(entry));
        // The allowance goes one way: a screenshot answers a search for images, but a plain image
        // does not answer one for screenshots.
        if (found == kind || (kind == FileKind::image && found == FileKind::screenshot)) return true;
    }
    return false;
}

} // namespace lumaro::Series
