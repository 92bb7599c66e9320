/*
 * Picks a destination in two stages: one pass over the routes collects the first enabled one for
 * each rule, then the rules are tried in a fixed order until one yields a proposal. The Trash
 * rules need evidence about the file as well as a route, so they can fall through to later rules.
 * Ordinary targets are resolved by folderProposal; a matching series goes through seriesProposal,
 * which also honours the numbers reserved in the context. Folders are looked up on disk during the
 * call, so a proposal describes the disk as it was at that moment.
 */
#include "LumaroCore/Planning/Planner.h"

#include "LumaroCore/Common/ByteCount.h"
#include "LumaroCore/Common/Text.h"
#include "LumaroCore/Common/Wording.h"
#include "LumaroCore/Facts/PathLabel.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Planning/PlannerNames.h"
#include "LumaroCore/Rules/Duplicates.h"
#include "LumaroCore/Rules/Series.h"
#include "Platform/System/FileStat.h"

namespace lumaro::Planner {
namespace {

// Anything at the path counts, not only a folder. Links are followed, so a link whose destination
// is gone counts as missing.
bool exists(const std::string& path) {
    return sys::statPath(path, /*followLinks=*/true).has_value();
}

// With sub "Scans", a folder "Job 7" becomes "Job 7/Scans"; without a sub the numbered folder
// itself is the destination.
std::string within(const std::string& folder, const std::optional<std::string>& sub) {
    return sub ? Paths::appending(folder, *sub) : folder;
}

// Starts at 2, so a route used once adds nothing and the text never reads "1 times"; 3 uses give "
// · 3 times".
std::string useCount(const Route& route) {
    return route.uses >= 2 ? " · " + std::to_string(route.uses) + " times" : std::string();
}

// The first route that is not switched off for each rule, found in one pass over the list.
struct FirstRoutes {
    // A slot stays null when no enabled route fits its rule. The pointers lead into the caller's
    // list, which must stay alive and unchanged while they are used.
    const Route* installedApp = nullptr;
    const Route* duplicate = nullptr;
    const Route* unpackedArchive = nullptr;
    const Route* host = nullptr;
    const Route* series = nullptr;
    const Route* screenshot = nullptr;
    const Route* ext = nullptr;
    const Route* kind = nullptr;
};

FirstRoutes firstRoutes(const std::vector<Route>& routes, FileKind kind,
                        const std::optional<std::string>& host, const std::string& ext) {
    FirstRoutes first;
    // List order decides between routes of the same rule: a filled slot is never overwritten.
    const auto take = [](const Route*& slot, const Route& route) {
        if (!slot) slot = &route;
    };
    for (const Route& route : routes) {
        // Skipped before any slot is filled, so a route that is off does not hide a later enabled
        // one with the same matcher.
        if (route.mode == RouteMode::off) continue;
        const Matcher& m = route.matcher;
        switch (m.which()) {
        case Matcher::Case::installedApp:
            take(first.installedApp, route);
            break;
        case Matcher::Case::duplicate:
            take(first.duplicate, route);
            break;
        case Matcher::Case::unpackedArchive:
            take(first.unpackedArchive, route);
            break;
        case Matcher::Case::screenshot:
            take(first.screenshot, route);
            break;
        case Matcher::Case::host:
            // The slot is filled only when the file has a host, which is what lets propose
            // dereference the host without testing it again.
            if (!first.host && host && Text::canonicallyEqual(m.text(), *host)) first.host = &route;
            break;
        case Matcher::Case::ext:
            // The test for an empty extension keeps a file without one from matching a route whose
            // text is empty too.
            if (!first.ext && !ext.empty() && Text::canonicallyEqual(m.text(), ext)) first.ext = &route;
            break;
        case Matcher::Case::sequence:
            if (m.fileKind() == kind) take(first.series, route);
            break;
        case Matcher::Case::kind:
            if (m.fileKind() == kind) take(first.kind, route);
            break;
        }
    }
    return first;
}

// The series' last folder while it still lacks a file of this kind, the next one once it has one,
// and the reserved one for a file arriving with others of its series.
std::optional<Proposal> seriesProposal(const FileFacts& facts, const Route& route,
                                       const PlannerContext& ctx) {
    // A sequence matcher may carry another sort of target. This rule then gives nothing, and
    // propose carries on with the rules after it.
    if (route.target.which() != Target::Case::sequence) return std::nullopt;
    const Target::Sequence& s = route.target.series();
    // A parent that is missing or cannot be listed is no series to join; guessing "Starts …" there
    // would open a second series beside an unreadable one.
    const auto listed = Series::listedMembers(s.parent, s.prefix, s.suffix);
    if (!listed) return std::nullopt;
    const std::vector<Series::Member>& members = *listed;

    // The same key finds a reservation here and goes out in the proposal, so the number chosen for
    // this file can be reserved for those that follow.
    const std::string key = Series::key(s.parent, s.prefix, s.suffix);
    // New names copy the padding of the last member, which keeps them in line with the folders
    // already there. The last entry is taken to be the highest number.
    const std::int64_t pad = members.empty() ? 0 : members.back().padding;
    const std::string noun(facts.kind.noun());

    std::int64_t number = 1;
    std::string reason;
    // A reservation wins over the disk. Say folder 7 holds a screenshot but no archive: a new
    // screenshot is given 8, and an archive arriving with it would be sent to 7 by the checks
    // below, splitting the pair.
    if (const auto reserved = ctx.reservations.find(key); reserved != ctx.reservations.end()) {
        number = reserved->second;
        reason = "Arrived with the rest of " + Series::name(s.prefix, number, s.suffix, pad);
    } else if (members.empty()) {
        // The number keeps its initial 1, with no padding to copy.
        reason = "Starts " + Series::name(s.prefix, 1, s.suffix, 0);
    } else if (const Series::Member& last = members.back();
               Series::containsKind(facts.kind, within(Paths::appending(s.parent, last.name), s.sub))) {
        // The check looked in the sub folder when the target has one, so what counts is a file of
        // this kind at the exact place this file would go.
        number = last.number + 1;
        reason =
            last.name + " already has a " + noun + " → new " + Series::name(s.prefix, number, s.suffix, pad);
    } else {
        number = last.number;
        reason = last.name + " is still missing its " + noun;
    }

    const std::string name = Series::name(s.prefix, number, s.suffix, pad);
    const std::string directory = within(Paths::appending(s.parent, name), s.sub);
    // The gate names the numbered folder, while the directory may lie below it. createsFolder is
    // therefore true when only the sub folder is missing.
    return Proposal{.directory = directory,
                    .isTrash = false,
                    .gate = name,
                    .pathLabel = PathLabel::make(directory, ctx.home),
                    .reason = std::move(reason),
                    .routeID = route.id,
                    .createsFolder = !exists(directory),
                    .newName = std::nullopt,
                    .sequenceKey = key,
                    .sequenceNumber = number};
}

Proposal screenshotProposal(const FileFacts& facts, const Route& route, const PlannerContext& ctx) {
    Proposal proposal = folderProposal(route, ctx, std::string(screenshotReason));
    if (ctx.renameScreenshots) {
        // A name comes back only when the application name is present, so the dereference below
        // holds. The reason shows that name as given, not in the cleaned form used for the file.
        if (auto name = screenshotName(facts, ctx.frontmostAppName)) {
            proposal.newName = std::move(*name);
            proposal.reason = std::string(renamedScreenshotReason) + *ctx.frontmostAppName;
        }
    }
    return proposal;
}

} // namespace

std::optional<Proposal> propose(const FileFacts& facts, const std::vector<Route>& routes,
                                const PlannerContext& ctx) {
    const std::optional<std::string> host = facts.sourceHost();
    const std::string ext = facts.ext();
    const FirstRoutes first = firstRoutes(routes, facts.kind, host, ext);

    // An installer whose application is not found goes on to the later rules, so it can still be
    // filed by site or extension.
    if (facts.kind == FileKind::installer && first.installedApp) {
        if (const auto app = ctx.installedApps.match(facts.name())) {
            return Proposal::trash(*app + " is already installed · " + ByteCount::fileSize(facts.size),
                                   first.installedApp->id);
        }
    }
    // Applies to files of every kind, and the search for an original is made only when an enabled
    // route asks for it.
    if (first.duplicate) {
        if (const auto original = Duplicates::original(facts)) {
            return Proposal::trash("Same as " + Text::controlsShown(*original) + ", which is still here",
                                   first.duplicate->id);
        }
    }
    if (facts.kind == FileKind::archive && first.unpackedArchive) {
        if (const auto folder = Duplicates::unpackedFolder(facts)) {
            return Proposal::trash("Already unpacked into " + Wording::quoted(*folder),
                                   first.unpackedArchive->id);
        }
    }
    if (first.host) return folderProposal(*first.host, ctx, "From " + *host + useCount(*first.host));
    if (first.series) {
        // Only the first series route of this kind is tried. If it gives nothing, for instance
        // because its parent cannot be listed, the screenshot, extension and kind rules still get
        // their turn.
        if (auto proposal = seriesProposal(facts, *first.series, ctx)) return proposal;
    }
    // Stands before the extension rule, so a png screenshot follows the screenshot route even when
    // there is a route for png files.
    if (facts.kind == FileKind::screenshot && first.screenshot) {
        return screenshotProposal(facts, *first.screenshot, ctx);
    }
    if (first.ext) {
        return folderProposal(*first.ext, ctx,
                              "Where your ." + ext + std::string(extensionReasonEnd) + useCount(*first.ext));
    }
    if (first.kind) {
        return folderProposal(*first.kind, ctx,
                              "Where your " + std::string(facts.kind.noun()) + "s go" +
                                  useCount(*first.kind));
    }
    return std::nullopt;
}

// Unlike seriesProposal, this ignores reservations and does not ask whether the last folder
// already has a file of the kind. It leaves the sequence fields empty even for a series target.
Proposal folderProposal(const Route& route, const PlannerContext& ctx, std::string reason) {
    const Target& target = route.target;
    std::string directory;
    std::string gate;
    switch (target.which()) {
    case Target::Case::trash:
        return Proposal::trash(std::move(reason), route.id);
    case Target::Case::folder:
        directory = target.path();
        gate = Paths::lastComponent(target.path());
        break;
    case Target::Case::monthly:
        // The gate stays the parent's name: a target ending in "Receipts" gives "Receipts/2024-03"
        // in March 2024, but is shown as "Receipts".
        directory = Paths::appending(target.path(), monthFolder(ctx.now));
        gate = Paths::lastComponent(target.path());
        break;
    case Target::Case::sequence: {
        // The series' current last folder, written with its own zero padding so that it names the
        // folder that is there rather than a new one beside it.
        const Target::Sequence& s = target.series();
        const auto members = Series::members(s.parent, s.prefix, s.suffix);
        const std::int64_t number = members.empty() ? 1 : members.back().number;
        const std::int64_t pad = members.empty() ? 0 : members.back().padding;
        gate = Series::name(s.prefix, number, s.suffix, pad);
        directory = within(Paths::appending(s.parent, gate), s.sub);
        break;
    }
    }
    // The directory is copied, not moved, because the label and the existence check below still
    // read it.
    return Proposal{.directory = directory,
                    .isTrash = false,
                    .gate = std::move(gate),
                    .pathLabel = PathLabel::make(directory, ctx.home),
                    .reason = std::move(reason),
                    .routeID = route.id,
                    .createsFolder = !exists(directory),
                    .newName = std::nullopt,
                    .sequenceKey = std::nullopt,
                    .sequenceNumber = std::nullopt};
}

} // namespace lumaro::Planner
