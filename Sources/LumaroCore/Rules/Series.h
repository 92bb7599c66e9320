#pragma once

#include "LumaroCore/Facts/FileKind.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Numbered sibling folders inside one parent ("Episode 03", "Episode 04"), found by the last run of
// digits in their names.
namespace lumaro::Series {

// A series number has at most this many digits; a longer run is a date, an id, a serial.
inline constexpr std::size_t maxDigits = 6;

// A folder name cut at its last run of ASCII digits. `padding` is the run's length when it is
// zero-padded ("04"), else 0.
struct Split {
    std::string prefix;
    std::int64_t number = 0;
    std::string suffix;
    std::int64_t padding = 0;

    bool operator==(const Split&) const = default;
};

// One numbered folder of a series, named exactly as the folder listing gives it.
struct Member {
    std::string name;
    std::int64_t number = 0;
    std::int64_t padding = 0;

    bool operator==(const Member&) const = default;
};

[[nodiscard]] std::optional<Split> split(std::string_view name);

// prefix + number (zero-padded to `padTo` digits, never cut) + suffix.
[[nodiscard]] std::string name(std::string_view prefix, std::int64_t number, std::string_view suffix,
                               std::int64_t padTo);

// What names one series in proposals and reservations; `parent` as the route stores it.
[[nodiscard]] std::string key(std::string_view parent, std::string_view prefix, std::string_view suffix);

// The folders of `parent` (links to folders count) whose names split into exactly this prefix and
// suffix, by number; equal numbers keep the order of the folder listing. Empty when `parent` cannot
// be listed.
[[nodiscard]] std::vector<Member> members(const std::string& parent, std::string_view prefix,
                                          std::string_view suffix);

// As `members`, but nothing when `parent` cannot be listed, so that an unreadable series is not
// taken for an empty one.
[[nodiscard]] std::optional<std::vector<Member>>
listedMembers(const std::string& parent, std::string_view prefix, std::string_view suffix);

// Some visible item of `folder` has `kind` by its name alone (a screenshot counts as an image).
[[nodiscard]] bool containsKind(FileKind kind, const std::string& folder);

} // namespace lumaro::Series

template <>
struct std::hash<lumaro::Series::Member> {
    std::size_t operator()(const lumaro::Series::Member& member) const noexcept {
        std::size_t seed = std::hash<std::string>{}(member.name);
        for (const std::int64_t value : {member.number, member.padding})
            seed ^= std::hash<std::int64_t>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        return seed;
    }
};
