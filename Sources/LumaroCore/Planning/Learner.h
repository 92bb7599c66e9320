#pragma once

#include "LumaroCore/Common/Date.h"
#include "LumaroCore/Facts/FileFacts.h"
#include "LumaroCore/Records/Matcher.h"
#include "LumaroCore/Records/Route.h"
#include "LumaroCore/Records/Target.h"
#include "LumaroCore/Common/Uuid.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Turns a move the user decided into a route, so the next file of the same sort goes to the same
// place. Changes only the route list it is given.
namespace lumaro::Learner {

// What a move taught.
class Outcome final {
public:
    enum class Case : std::uint8_t {
        created,   // a new route was appended
        confirmed, // a route already sends such files there
        corrected, // a route for such files now sends them to the new place
        ignored,   // the move teaches nothing
    };

    [[nodiscard]] static Outcome created(Uuid id) { return {Case::created, id}; }
    [[nodiscard]] static Outcome confirmed(Uuid id) { return {Case::confirmed, id}; }
    [[nodiscard]] static Outcome corrected(Uuid id) { return {Case::corrected, id}; }
    [[nodiscard]] static Outcome ignored() { return {Case::ignored, std::nullopt}; }

    [[nodiscard]] Case which() const { return case_; }
    // The route created, confirmed or corrected; absent when ignored.
    [[nodiscard]] const std::optional<Uuid>& routeID() const { return routeID_; }

    bool operator==(const Outcome&) const = default;

private:
    Outcome(Case c, std::optional<Uuid> id) : case_(c), routeID_(id) {}

    Case case_;
    std::optional<Uuid> routeID_;
};

// Learns from a file moved into `movedTo`. Moves into a Trash, into a watched folder itself, or into
// a folder where applications keep their data (below a Library folder other than cloud storage, or
// in `home`'s .local, .config and .cache) teach nothing. Otherwise the route is for, first that
// fits: the numbered series the folder belongs to, the site the file came from, screenshots (into
// the month folders when the folder is named like "2024-05"), or the file's extension.
[[nodiscard]] Outcome learn(const FileFacts& facts, const std::string& movedTo, std::vector<Route>& routes,
                            Date now, const std::vector<std::string>& watched, const std::string& home);

// Whether a move into `movedTo` can teach anything: not into a Trash, a watched folder itself or a
// folder where applications keep their data.
[[nodiscard]] bool teaches(const std::string& movedTo, const std::vector<std::string>& watched,
                           const std::string& home);

// A clean-up is not a routing decision: more than `cleanUpFiles` files of more than one kind moved by
// hand into one folder within `cleanUpSpan` teach nothing, neither for a new route nor against an
// existing one.
inline constexpr std::size_t cleanUpFiles = 5;
inline constexpr std::chrono::seconds cleanUpSpan{1};
[[nodiscard]] bool isCleanUp(const std::vector<FileFacts>& movedTogether);

// Confirms the first route with this matcher when it already sends files to `target`, corrects it
// when it does not (uses start again at 1, an automatic route asks again), or appends a new asking
// route. Never `ignored`.
Outcome upsert(const Matcher& matcher, const Target& target, std::vector<Route>& routes, Date now);

// The numbered series that `folder` or one of the two folders above it belongs to, with the path
// below the numbered folder as `sub`. A numbered folder counts only beside another of its series;
// a bare number or a month folder ("2024-05") never does.
[[nodiscard]] std::optional<Target> sequenceTarget(const std::string& folder);

// Whether two targets send files to the same place, comparing paths as stored.
[[nodiscard]] bool sameDestination(const Target& a, const Target& b);

} // namespace lumaro::Learner
