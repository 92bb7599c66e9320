#pragma once

#include "LumaroCore/Common/Date.h"
#include "LumaroCore/Records/Route.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Routes carried between computers and backups as a routes file. A routes file comes from outside:
// everything in it is checked, and a route that fails a check is left out with the reason. Keeps no
// state and touches no file but the one it reads; runs on the caller's thread.
namespace lumaro::RouteTransfer {

inline constexpr std::string_view format = "lumaro-routes";
inline constexpr std::int64_t version = 1;
inline constexpr std::size_t maxBytes = 5'000'000;

// A route the import leaves out, named for the user.
struct Skipped {
    std::string label;
    std::string reason;

    bool operator==(const Skipped&) const = default;
};

// What a routes file holds that may be merged, and what was left out, both in file order.
struct Incoming {
    std::vector<Route> routes;
    std::vector<Skipped> skipped;

    bool operator==(const Incoming&) const = default;
};

// Why a whole routes file is refused.
class ReadError final : public std::exception {
public:
    enum class Case : std::uint8_t { unreadable, tooLarge, notRoutes, newerVersion };

    [[nodiscard]] static ReadError unreadable() { return ReadError(Case::unreadable); }
    [[nodiscard]] static ReadError tooLarge() { return ReadError(Case::tooLarge); }
    [[nodiscard]] static ReadError notRoutes() { return ReadError(Case::notRoutes); }
    [[nodiscard]] static ReadError newerVersion() { return ReadError(Case::newerVersion); }

    [[nodiscard]] Case which() const { return case_; }
    // The sentence the import shows.
    [[nodiscard]] const std::string& sentence() const;
    [[nodiscard]] const char* what() const noexcept override { return sentence().c_str(); }

    bool operator==(const ReadError& other) const { return case_ == other.case_; }

private:
    explicit ReadError(Case c) : case_(c) {}

    Case case_;
};

// A folder path from a routes file that is not taken, with the sentence that says why.
struct PathRefusal {
    std::string sentence;

    bool operator==(const PathRefusal&) const = default;
};

struct MergeCounts {
    std::int64_t added = 0;
    std::int64_t updated = 0;

    bool operator==(const MergeCounts&) const = default;
};

// The bytes of a routes file holding `routes` in their order, with folders inside `home` written as
// "~" or "~/…". Pretty-printed with two-space indents and sorted keys. Throws the JSON library's
// type_error when a text is not valid UTF-8 (a folder named in another encoding): writing it with
// replacement characters would send the route somewhere else once imported.
[[nodiscard]] std::string exportRoutes(const std::vector<Route>& routes, const std::string& home, Date now);

// Why a route cannot go into a routes file written for `home`, as a phrase that follows its name, or
// nothing: a folder or a text that is not valid UTF-8 (named in another encoding), which the file
// cannot hold as it is. An export leaves such a route out.
[[nodiscard]] std::optional<std::string> unwritable(const Route& route, const std::string& home);

// Reads the routes file at `path`. Anything but a regular file is refused without waiting on it, and
// no more than one byte past `maxBytes` is ever read. Throws ReadError.
[[nodiscard]] Incoming readContentsOf(const std::string& path, const std::string& home,
                                      const std::vector<std::string>& watched);

// The same for bytes already in memory. Throws ReadError. Accepted routes hold canonical local
// paths and pass the destination rules; an automatic route to the Trash comes back asking, and
// negative counters come back as 0.
[[nodiscard]] Incoming read(std::string_view bytes, const std::string& home,
                            const std::vector<std::string>& watched);

// Folds accepted routes into `routes`: a route with an equal matcher takes the incoming target, mode,
// counters and last use in place, keeping its id, creation date and built-in flag; any other is
// appended with a new id, never built in. Dates come from the file.
MergeCounts merge(const std::vector<Route>& incoming, std::vector<Route>& routes);

// "~" for `home` itself, "~/…" for a path inside it (as given or in canonical form), else `path`.
[[nodiscard]] std::string portablePath(const std::string& path, const std::string& home);

// The canonical local form of a folder path from a routes file, "~" standing for `home`. Refused
// when it is not absolute, has a "." or ".." component, holds a NUL byte or is too long for any
// system call to take.
[[nodiscard]] std::variant<std::string, PathRefusal> localPath(const std::string& path,
                                                               const std::string& home);

// The sentence that refuses an incoming route, or nothing; a route that passes has its folder
// replaced by the local canonical path.
[[nodiscard]] std::optional<std::string> problem(Route& route, const std::string& home,
                                                 const std::vector<std::string>& watched);

} // namespace lumaro::RouteTransfer

template <>
struct std::hash<lumaro::RouteTransfer::Skipped> {
    size_t operator()(const lumaro::RouteTransfer::Skipped& skipped) const noexcept;
};

template <>
struct std::hash<lumaro::RouteTransfer::ReadError> {
    size_t operator()(const lumaro::RouteTransfer::ReadError& error) const noexcept {
        return std::hash<int>()(static_cast<int>(error.which()));
    }
};
