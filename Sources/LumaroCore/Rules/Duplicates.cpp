#include "LumaroCore/Rules/Duplicates.h"

#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Common/Regex.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/Sys.h"
#include "Platform/System/UniqueFd.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

namespace lumaro::Duplicates {
namespace {

// Names that browsers and file managers give a second copy, tried in this order; group 1 is the
// original's name. Some browsers number a copy with no space before the parenthesis: "Report(1)".
const std::array<Regex, 4>& duplicatePatterns() {
    static const std::array<Regex, 4> patterns{
        Regex(R"(^(.*) \(\d+\)$)"),
        Regex(R"(^(.*[^ ])\(\d+\)$)"),
        Regex(R"(^(.*)-\d$)"),
        Regex(R"(^(.*) copy$)"),
    };
    return patterns;
}

// Reads up to `count` bytes at `offset`; short only at the end of the file. Nothing on failure.
std::optional<std::vector<char>> readAt(int fd, std::int64_t offset, std::int64_t count) {
    std::vector<char> block(static_cast<size_t>(count));
    size_t filled = 0;
    while (filled < block.size()) {
        const ssize_t n = sys::calls().pread(fd, block.data() + filled, block.size() - filled,
                                             static_cast<off_t>(offset + static_cast<std::int64_t>(filled)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        filled += static_cast<size_t>(n);
    }
    block.resize(filled);
    return block;
}

bool sameWholeContents(int a, int b, std::int64_t size) {
    // A small file gets a small buffer: one byte more than its size still finds its end at once.
    const std::int64_t chunk = std::min<std::int64_t>(1024 * 1024, std::max<std::int64_t>(size, 0) + 1);
    for (std::int64_t offset = 0;; offset += chunk) {
        const auto left = readAt(a, offset, chunk);
        const auto right = readAt(b, offset, chunk);
        if (!left || !right || *left != *right) return false;
        if (static_cast<std::int64_t>(left->size()) < chunk) return true;
    }
}

bool sameSamples(int a, int b, std::int64_t size) {
    for (int i = 0; i < samples; ++i) {
        const auto offset = static_cast<std::int64_t>(static_cast<double>(i) *
                                                      static_cast<double>(size - sampleSize) / (samples - 1));
        const auto left = readAt(a, offset, sampleSize);
        const auto right = readAt(b, offset, sampleSize);
        if (!left || !right || left->empty() || *left != *right) return false;
    }
    return true;
}

} // namespace

std::optional<std::string> original(const FileFacts& facts) {
    const std::string stem = facts.stem();
    const std::string ext = facts.ext();
    // Every copy name ends in ")" or " copy" or has a "-" before its number; most names have none
    // of these, and need no pattern at all.
    if (!stem.ends_with(')') && !stem.ends_with(" copy") && stem.find('-') == std::string::npos) {
        return std::nullopt;
    }
    const std::string folder = Paths::parent(facts.path);
    for (const Regex& pattern : duplicatePatterns()) {
        const auto groups = pattern.matchWhole(stem);
        if (!groups) continue;
        std::string candidate((*groups)[1]);
        if (!ext.empty()) candidate.append(".").append(ext);
        const std::string candidatePath = Paths::appending(folder, candidate);
        if (candidatePath == facts.path) continue;
        const auto stat = sys::statPath(candidatePath, /*followLinks=*/false);
        if (!stat || !stat->isRegular() || stat->size != facts.size) continue;
        if (sameBytes(candidatePath, facts.path, facts.size)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> unpackedFolder(const FileFacts& facts) {
    const std::string stem = facts.stem();
    const std::string candidate = Paths::appending(Paths::parent(facts.path), stem);
    const auto stat = sys::statPath(candidate, /*followLinks=*/true);
    if (!stat || !stat->isDirectory()) return std::nullopt;
    const auto names = sys::calls().listDirectory(candidate.c_str());
    if (!names) return std::nullopt;
    const bool visible = std::any_of(names->begin(), names->end(),
                                     [](const std::string& name) { return !name.starts_with('.'); });
    return visible ? std::optional<std::string>(stem) : std::nullopt;
}

bool sameBytes(const std::string& a, const std::string& b, std::int64_t size) {
    const sys::UniqueFd left(sys::calls().open(a.c_str(), O_RDONLY, 0));
    if (!left) return false;
    const sys::UniqueFd right(sys::calls().open(b.c_str(), O_RDONLY, 0));
    if (!right) return false;
    if (size <= fullCompareLimit) return sameWholeContents(left.get(), right.get(), size);
    return sameSamples(left.get(), right.get(), size);
}

} // namespace lumaro::Duplicates
