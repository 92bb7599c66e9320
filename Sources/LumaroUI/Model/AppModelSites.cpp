#include "LumaroCore/Facts/DownloadRecords.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Planning/Planner.h"
#include "LumaroUI/Model/AppModel.h"
#include "LumaroUI/Model/FileDates.h"
#include "Platform/System/FileStat.h"

#include <array>

namespace lumaro {

namespace {

using namespace std::chrono_literals;

// When, after its arrival, a waiting file's site is looked for. Chromium writes its records about
// ten seconds after a download ends, Firefox while it runs.
constexpr std::array<Duration, 7> kSiteLooks{0s, 2s, 5s, 10s, 15s, 30s, 60s};

} // namespace

void AppModel::lookUpSite(const FileFacts& facts, bool settled, std::optional<Date> born) {
    if (folders_.config.empty()) return;
    // A birth time never changes: the settling's last reading gives it without reading the file again.
    if (!born) {
        const auto stat = sys::statPath(facts.path, false);
        if (!stat) return;
        born = dateOf(stat->born.value_or(stat->changed));
    }
    forgetSiteLookup(facts.fileID);
    const SiteLookup& lookup = siteLookups_[facts.fileID] =
        SiteLookup{.path = facts.path,
                   .since = *born,
                   .arrived = clock_.now(),
                   .settled = settled,
                   .looks = 0,
                   .asked = {}};
    siteDue_.emplace(lookup.arrived + kSiteLooks[0], facts.fileID);
    // Its first look is due now, so nothing is due sooner: thousands of files arriving together
    // need not go through all the others each to find that out.
    if (siteLookupRunning_) {
        siteLookupTask_.cancel();
        return;
    }
    // A look already due takes this file along: no timer made anew for each of thousands of files.
    if (siteLookupTask_.holds() && siteLookupAt_ <= clock_.now()) return;
    armSiteLookups(clock_.now());
}

void AppModel::scheduleSiteLookups() {
    if (siteLookupRunning_ || siteLookups_.empty()) {
        siteLookupTask_.cancel();
        return;
    }
    armSiteLookups(siteDue_.begin()->first);
}

void AppModel::forgetSiteLookup(std::uint64_t id) {
    const auto found = siteLookups_.find(id);
    if (found == siteLookups_.end()) return;
    siteDue_.erase({found->second.arrived + kSiteLooks[found->second.looks], id});
    siteLookups_.erase(found);
}

void AppModel::armSiteLookups(Date at) {
    siteLookupAt_ = at;
    siteLookupTask_ =
        ScheduledTask(scheduler_, scheduler_.after(std::max(Duration::zero(), at - clock_.now()), [this] {
            siteLookupTask_.release();
            lookUpSitesDue();
        }));
}

void AppModel::lookUpSitesDue() {
    const Date now = clock_.now();
    // Only the files due now are looked at, each found by its number.
    std::vector<std::uint64_t> due;
    for (auto it = siteDue_.begin(); it != siteDue_.end() && it->first <= now; ++it)
        due.push_back(it->second);
    std::ranges::sort(due);
    std::vector<std::uint64_t> ids;
    for (const std::uint64_t id : due) {
        // A file that has left, or been decided on, needs no site any more.
        const Departure* d = departure(id);
        if (d && d->status == Departure::Status::boarding) {
            ids.push_back(id);
        } else {
            forgetSiteLookup(id);
        }
    }
    const auto lookedAt = [this](std::uint64_t id) {
        const auto found = siteLookups_.find(id);
        if (found == siteLookups_.end()) return;
        SiteLookup& lookup = found->second;
        if (lookup.looks + 1 >= kSiteLooks.size()) {
            forgetSiteLookup(id);
            return;
        }
        // Its place in the schedule moves on, kept rather than made anew.
        auto node = siteDue_.extract({lookup.arrived + kSiteLooks[lookup.looks], id});
        ++lookup.looks;
        if (node.empty()) {
            siteDue_.emplace(lookup.arrived + kSiteLooks[lookup.looks], id);
        } else {
            node.value() = {lookup.arrived + kSiteLooks[lookup.looks], id};
            siteDue_.insert(std::move(node));
        }
    };
    // Without any browser's records there is nothing to copy or ask.
    auto databases = ids.empty() ? std::vector<DownloadRecords::Database>()
                                 : DownloadRecords::present(folders_.home, folders_.config);
    if (databases.empty()) {
        for (const std::uint64_t id : ids)
            lookedAt(id);
        scheduleSiteLookups();
        return;
    }
    std::vector<DownloadRecords::Lookup> lookups;
    lookups.reserve(ids.size());
    for (const std::uint64_t id : ids) {
        const SiteLookup& lookup = siteLookups_.at(id);
        lookups.push_back({.path = lookup.path, .since = lookup.since, .asked = lookup.asked});
    }
    siteLookupRunning_ = true;
    using Answer = std::pair<std::vector<DownloadRecords::Lookup>, std::vector<std::vector<std::string>>>;
    background<Answer>(
        WorkPriority::utility,
        [lookups = std::move(lookups), databases = std::move(databases),
         scratch = folders_.scratch]() mutable {
            auto answers = DownloadRecords::find(lookups, databases, scratch);
            return Answer{std::move(lookups), std::move(answers)};
        },
        [this, ids, lookedAt](Answer answer) {
            siteLookupRunning_ = false;
            for (std::size_t i = 0; i < ids.size(); ++i) {
                const auto found = siteLookups_.find(ids[i]);
                if (found == siteLookups_.end()) continue;
                found->second.asked = std::move(answer.first[i].asked);
                if (answer.second[i].empty()) {
                    lookedAt(ids[i]);
                    continue;
                }
                const bool settled = found->second.settled;
                forgetSiteLookup(ids[i]);
                siteFound(ids[i], answer.second[i], settled);
            }
            scheduleSiteLookups();
        });
}

void AppModel::siteFound(std::uint64_t id, const std::vector<std::string>& whereFrom, bool settled) {
    if (const auto known = known_.find(id); known != known_.end()) known->second.whereFrom = whereFrom;
    const Departure* d = departure(id);
    if (!d || d->status != Departure::Status::boarding) return;
    FileFacts facts = d->facts;
    facts.whereFrom = whereFrom;
    std::optional<Proposal> proposal = Planner::propose(facts, state_.routes, context(facts, std::nullopt));
    log("site " + facts.name() + " host=" + facts.sourceHost().value_or("-") + " → " +
        (proposal ? proposal->pathLabel + " [" + proposal->reason + "]" : std::string("no route")));

    const std::string folder = canonicalFolder(Paths::parentView(facts.path));
    const bool quiet = isPaused() || state_.settings.isFolderPaused(folder);
    const Route* route = proposal ? this->route(proposal->routeID) : nullptr;
    // As it would have at arrival, had the site been known then.
    const bool automatic = settled && route && route->mode == RouteMode::automatic &&
                           !route->target.isTrash() && !quiet && !d->failure && !d->clash;
    editDeparture(id, [&](Departure& waiting) {
        waiting.facts.whereFrom = whereFrom;
        waiting.proposal = std::move(proposal);
        waiting.automatic = automatic;
    });
    if (!automatic) return;
    removeTag(id);
    MoveRequest request;
    request.announce = state_.settings.announceAutomatic;
    move(id, request);
}

} // namespace lumaro
