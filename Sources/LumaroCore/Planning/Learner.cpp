/*
 * Turns one observed move into a route: a matcher for what the file is and a target for where it
 * went. The folder is resolved first, and places that teach nothing end the matter. Then the first
 * fitting matcher wins, from numbered series through source host and screenshot to extension, and
 * is merged into the caller's vector, which holds all that is learned. A known matcher keeps its
 * one route, whose target is either confirmed or replaced.
 */
#include "LumaroCore/Planning/Learner.h"

#include "LumaroCore/Rules/Destinations.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Common/Regex.h"
#include "LumaroCore/Rules/Series.h"
#include "LumaroCore/Common/Text.h"

#include <algorithm>
#include <string_view>

namespace lumaro::Learner {
namespace {

// Only the shape counts: 2024-05 fits, 2024-5 does not.
bool isMonthFolderName(std::string_view name) {
    static const Regex month(R"(^\d{4}-\d{2}$)");
    return month.matchWhole(name).has_value();
}

bool isTrash(const std::string& folder, const std::string& home) {
    // Matching the start of a name anywhere in the path also covers a drive's own Trash, such as
    // /mnt/x/.Trash-1000/files.
    if (folder.find("/.Trash") != std::string::npos) return true;
    return Paths::isSameOrInside(folder, Paths::canonical(Paths::homeTrash(home)));
}

bool isAppData(const std::string& folder, const std::string& home) {
    // The two exceptions hold synced documents, which users do file by hand, so they are not
    // refused here.
    if (folder.find("/Library/") != std::string::npos &&
        folder.find("/Library/Mobile Documents/") == std::string::npos &&
        folder.find("/Library/CloudStorage/") == std::string::npos) {
        return true;
    }
    const std::string homePath = Paths::canonical(home);
    return std::any_of(Destinations::appDataFolders.begin(), Destinations::appDataFolders.end(),
                       [&](std::string_view name) {
                           return Paths::isSameOrInside(folder, Paths::appending(homePath, name));
                       });
}

bool isWatched(const std::string& folder, const std::vector<std::string>& watched) {
    // Only the watched folder itself is refused; a subfolder of it still teaches.
    return std::any_of(watched.begin(), watched.end(),
                       [&](const std::string& each) { return folder == Paths::canonical(each); });
}

// `folder` must already be canonical, because the checks compare it with resolved paths as text.
bool teachesCanonical(const std::string& folder, const std::vector<std::string>& watched,
                      const std::string& home) {
    return !isTrash(folder, home) && !isWatched(folder, watched) && !isAppData(folder, home);
}

} // namespace

bool teaches(const std::string& movedTo, const std::vector<std::string>& watched, const std::string& home) {
    return teachesCanonical(Paths::canonical(movedTo), watched, home);
}

bool isCleanUp(const std::vector<FileFacts>& movedTogether) {
    // The move needs more than `cleanUpFiles` files and at least two kinds among them; a large
    // move of one kind is no clean-up.
    if (movedTogether.size() <= cleanUpFiles) return false;
    return std::any_of(movedTogether.begin(), movedTogether.end(),
                       [&](const FileFacts& f) { return f.kind != movedTogether.front().kind; });
}

Outcome learn(const FileFacts& facts, const std::string& movedTo, std::vector<Route>& routes, Date now,
              const std::vector<std::string>& watched, const std::string& home) {
    const std::string folder = Paths::canonical(movedTo);
    if (!teachesCanonical(folder, watched, home)) return Outcome::ignored();

    // Series come before the host, so a download filed into a numbered folder teaches the series
    // and leaves the host's route alone.
    if (auto series = sequenceTarget(folder)) {
        return upsert(Matcher::sequence(facts.kind), *series, routes, now);
    }
    if (auto host = facts.sourceHost()) {
        return upsert(Matcher::host(std::move(*host)), Target::folder(folder), routes, now);
    }
    if (facts.kind == FileKind::screenshot) {
        // A screenshot put into /p/Shots/2024-05 teaches a monthly target on /p/Shots; a plain
        // folder target would keep sending later months to 2024-05.
        const Target target = isMonthFolderName(Paths::lastComponent(folder))
                                  ? Target::monthly(Paths::parent(folder))
                                  : Target::folder(folder);
        return upsert(Matcher::screenshot(), target, routes, now);
    }
    if (std::string ext = facts.ext(); !ext.empty()) {
        return upsert(Matcher::ext(std::move(ext)), Target::folder(folder), routes, now);
    }
    return Outcome::ignored();
}

// Relies on at most one route per matcher: the first match is updated, and a new one is added only
// when none is found.
Outcome upsert(const Matcher& matcher, const Target& target, std::vector<Route>& routes, Date now) {
    const auto found = std::find_if(routes.begin(), routes.end(),
                                    [&](const Route& route) { return route.matcher == matcher; });
    if (found == routes.end()) {
        routes.push_back(Route{.id = Uuid::random(),
                               .matcher = matcher,
                               .target = target,
                               .mode = RouteMode::ask,
                               .uses = 1,
                               .corrections = 0,
                               .createdAt = now,
                               .lastUsedAt = now,
                               .builtIn = false});
        return Outcome::created(routes.back().id);
    }

    Route& route = *found;
    route.lastUsedAt = now;
    if (sameDestination(route.target, target)) {
        route.uses += 1;
        return Outcome::confirmed(route.id);
    }
    route.target = target;
    route.corrections += 1;
    // The count starts again for the new target: an automatic route with 7 uses becomes one that
    // asks, with 1 use and one more correction.
    route.uses = 1;
    if (route.mode == RouteMode::automatic) route.mode = RouteMode::ask;
    return Outcome::corrected(route.id);
}

// Tries the folder itself and up to two levels above it. If "Week 3" in /p/Math belongs to a
// series with the prefix "Week ", then /p/Math/Week 3/Notes gives the parent /p/Math, that prefix
// and the sub "Notes".
std::optional<Target> sequenceTarget(const std::string& folder) {
    std::string path = folder;
    std::vector<std::string> passed; // from the bottom up
    for (int step = 0; step < 3; ++step) {
        const std::string name = Paths::lastComponent(path);
        const std::string above = Paths::parent(path);
        // A bare number has neither prefix nor suffix and is passed over, as are month folders,
        // which `learn` handles for screenshots. Fewer than two members make no series.
        if (const auto split = Series::split(name);
            split && (!Text::trimmed(split->prefix).empty() || !split->suffix.empty()) &&
            !isMonthFolderName(name) && Series::members(above, split->prefix, split->suffix).size() >= 2) {
            std::optional<std::string> sub;
            if (!passed.empty()) {
                sub.emplace();
                // `passed` runs from the bottom up, so it is read backwards: "Old", "Notes"
                // becomes "Notes/Old".
                for (auto it = passed.rbegin(); it != passed.rend(); ++it) {
                    if (!sub->empty()) sub->append("/");
                    sub->append(*it);
                }
            }
            // The number is left out of the target, so moves into Week 3 and Week 4 teach the same
            // series.
            return Target::sequence(
                {.parent = above, .prefix = split->prefix, .suffix = split->suffix, .sub = sub});
        }
        passed.push_back(name);
        if (above.empty() || above == "/") break;
        path = above;
    }
    return std::nullopt;
}

bool sameDestination(const Target& a, const Target& b) {
    // The case is compared first, so a folder target and a monthly target on the same path differ,
    // and switching between them counts as a correction.
    if (a.which() != b.which()) return false;
    switch (a.which()) {
    case Target::Case::trash:
        return true;
    case Target::Case::folder:
    case Target::Case::monthly:
        return a.path() == b.path();
    case Target::Case::sequence:
        return a.series() == b.series();
    }
    return false;
}

} // namespace lumaro::Learner
