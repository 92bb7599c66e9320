/*
 * Answers questions about the board, routes, archive and history without changing the model.
 * departureGroupIndices does the grouping by gate, and departureGroups and departureOrder both
 * expand its result, so they agree on order. searchedHistory and snippet prepare the search text
 * with the same helpers, so both compare it in one form. The pointers from departure and route
 * lead into the model's own lists and must not be kept across a change to them.
 */
#include "LumaroCore/Common/Text.h"
#include "LumaroCore/Common/Wording.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Planning/PlannerNames.h"
#include "LumaroUI/Model/AppModel.h"

#include <algorithm>
#include <unordered_map>

namespace lumaro {

namespace {

constexpr std::string_view kUnsorted = "Unsorted";
constexpr std::string_view kNoRouteReason = "No route yet · choose a folder once and Lumaro will remember";
constexpr std::size_t kSnippetBefore = 24; // characters shown before a match
constexpr std::size_t kSnippetAfter = 40;  // and after it
constexpr std::size_t kRecentMoves = 5;

// The search text as it is compared: trimmed of spaces and tabs, lower-cased, composed.
std::string searchKey(const std::string& search) {
    return Text::nfc(Text::lowercased(Text::trimmed(search)));
}

// Splits at spaces only and drops empty pieces. For "rent  may" the piece between the two spaces
// has start and end both 5 and is skipped, leaving "rent" and "may". An empty key gives no terms.
std::vector<std::string> terms(std::string_view key) {
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start <= key.size()) {
        const std::size_t end = std::min(key.find(' ', start), key.size());
        if (end > start) found.emplace_back(key.substr(start, end - start));
        start = end + 1;
    }
    return found;
}

} // namespace

std::vector<Departure> AppModel::boarding() const {
    std::vector<Departure> waiting;
    std::copy_if(departures_.begin(), departures_.end(), std::back_inserter(waiting),
                 [](const Departure& d) { return d.status == Departure::Status::boarding; });
    return waiting;
}

std::int64_t AppModel::boardingCount() const {
    return std::ranges::count_if(departures_,
                                 [](const Departure& d) { return d.status == Departure::Status::boarding; });
}

std::int64_t AppModel::movingCount() const {
    return std::ranges::count_if(departures_,
                                 [](const Departure& d) { return d.status == Departure::Status::moving; });
}

std::int64_t AppModel::failedCount() const {
    // A name clash under "Ask" carries its question as the failure text, but it is a question to
    // answer, not a failure: it neither counts here nor marks the tray.
    return std::ranges::count_if(departures_, [](const Departure& d) {
        return d.status == Departure::Status::boarding && d.failure.has_value() && !d.clash;
    });
}

bool AppModel::needsAttention() const {
    return !inaccessible_.empty() || failedCount() > 0;
}

const Departure* AppModel::departure(std::uint64_t id) const {
    // Relies on departureIndex_ holding each id's current position in departures_; any change to
    // the list must bring the index up to date, or the wrong file is returned.
    const auto found = departureIndex_.find(id);
    return found == departureIndex_.end() ? nullptr : &departures_[found->second];
}

std::vector<AppModel::DepartureGroupIndex> AppModel::departureGroupIndices() const {
    std::vector<DepartureGroupIndex> groups;
    // The open board reads this every turn of a drop: thousands of files over a hundred gates.
    std::unordered_map<std::string_view, std::size_t> byGate;
    // Runs from the last entry to the first. The test comes before the decrement, so an empty list
    // ends at once instead of wrapping the unsigned index.
    for (std::size_t i = departures_.size(); i-- > 0;) {
        const Departure& d = departures_[i];
        // Left off the board: files that departed automatically and files being held.
        if ((d.status == Departure::Status::departed && d.automatic) || d.status == Departure::Status::held)
            continue;
        // The view points into departures_ or at a constant, so the map is sound only while the
        // list stays unchanged, as it does in this method.
        const std::string_view key = d.proposal ? std::string_view(d.proposal->gate) : kUnsorted;
        // groups.size() is the position the new group is about to take. Gates met as A, B, A give
        // A 0 and B 1, and the third file joins group 0. A group's reason comes from the first
        // file met.
        const auto [group, added] = byGate.try_emplace(key, groups.size());
        if (!added) {
            groups[group->second].items.push_back(i);
            continue;
        }
        groups.push_back(
            {std::string(key), d.proposal ? d.proposal->reason : std::string(kNoRouteReason), {i}});
    }
    return groups;
}

std::vector<AppModel::DepartureGroup> AppModel::departureGroups() const {
    std::vector<DepartureGroup> groups;
    for (DepartureGroupIndex& g : departureGroupIndices()) {
        DepartureGroup& group = groups.emplace_back(DepartureGroup{std::move(g.id), std::move(g.reason), {}});
        group.items.reserve(g.items.size());
        for (const std::size_t i : g.items)
            group.items.push_back(departures_[i]);
    }
    return groups;
}

std::vector<std::uint64_t> AppModel::departureOrder() const {
    std::vector<std::uint64_t> order;
    for (const DepartureGroupIndex& group : departureGroupIndices()) {
        for (const std::size_t i : group.items)
            order.push_back(departures_[i].id());
    }
    return order;
}

const Route* AppModel::route(const std::optional<Uuid>& id) const {
    // No id counts as no route, so callers can pass a proposal's routeID unchecked.
    if (!id) return nullptr;
    const auto it = std::ranges::find_if(state_.routes, [&](const Route& r) { return r.id == *id; });
    return it == state_.routes.end() ? nullptr : &*it;
}

bool AppModel::isPaused() const {
    return state_.settings.isPaused(clock_.now());
}

std::vector<std::string> AppModel::pausedFolders() const {
    std::vector<std::string> paused;
    std::ranges::copy_if(state_.settings.watched, std::back_inserter(paused),
                         [&](const std::string& folder) { return state_.settings.isFolderPaused(folder); });
    return paused;
}

std::string AppModel::archiveBase() const {
    return state_.settings.archiveFolder.value_or(Paths::appending(folders_.home, "Archive"));
}

std::string AppModel::archiveDirectory() const {
    // The month is read from the clock at each call, so move() asks once and keeps the answer in
    // its plan.
    return Paths::appending(archiveBase(), Planner::monthFolder(clock_.now()));
}

std::vector<MoveRecord> AppModel::searchedHistory() const {
    const std::string key = searchKey(search_);
    std::vector<MoveRecord> found;
    const std::vector<std::string> wanted = terms(key);
    const std::vector<MoveRecord>& past = history();
    for (auto it = past.rbegin(); it != past.rend(); ++it) {
        if (!key.empty()) {
            // Terms hold no spaces, so the spaces joining the fields stop a match from running
            // across two of them. Each term may be found in a different field.
            const std::string haystack =
                Text::nfc(Text::lowercased(it->name + " " + it->pathLabel + " " + it->text.value_or("")));
            const bool all = std::ranges::all_of(
                wanted, [&](const std::string& term) { return haystack.find(term) != std::string::npos; });
            if (!all) continue;
        }
        found.push_back(*it);
    }
    return found;
}

std::optional<std::string> AppModel::snippet(const MoveRecord& record) const {
    const std::string key = searchKey(search_);
    if (key.empty() || !record.text) return std::nullopt;
    // No snippet is needed when the name itself shows the whole search text.
    if (Text::nfc(Text::lowercased(record.name)).find(key) != std::string::npos) return std::nullopt;
    const std::vector<std::string> pieces = terms(key);
    // Only the first term is looked for, so a record that matched on other words may have no
    // snippet.
    const std::string term = pieces.empty() ? key : pieces.front();

    // Matched character by character, so the window counts what a reader sees, not bytes.
    const std::vector<std::string> chars = Text::graphemes(*record.text);
    std::string lowered;
    std::vector<std::size_t> starts; // byte offset in `lowered` where each character begins
    for (const std::string& c : chars) {
        // Lower-casing can change a character's length in bytes, so offsets are taken in the
        // lowered text, not in the original.
        starts.push_back(lowered.size());
        lowered += Text::nfc(Text::lowercased(c));
    }
    // One extra offset for the end, so that a match reaching the last character still has a
    // boundary to finish on.
    starts.push_back(lowered.size());
    const auto charAt = [&](std::size_t offset) -> std::optional<std::size_t> {
        // Finds a character only at its first byte. For "aéb" the starts are 0, 1, 3 and 4: offset
        // 3 is character 2, while offset 2 lies inside the é and gives nothing.
        const auto it = std::ranges::lower_bound(starts, offset);
        if (it == starts.end() || *it != offset) return std::nullopt;
        return static_cast<std::size_t>(it - starts.begin());
    };
    for (std::size_t at = lowered.find(term); at != std::string::npos; at = lowered.find(term, at + 1)) {
        const auto first = charAt(at);
        const auto last = charAt(at + term.size());
        if (!first || !last) continue; // inside a character: not a match of whole characters
        // Compared before subtracting, as the values are unsigned. A match on characters 30 to 33
        // has last at 34, one past its end, so the window runs from 6 up to 74 or the end of the
        // text.
        const std::size_t from = *first > kSnippetBefore ? *first - kSnippetBefore : 0;
        const std::size_t to = std::min(chars.size(), *last + kSnippetAfter);
        std::string piece = from > 0 ? "…" : "";
        for (std::size_t i = from; i < to; ++i) {
            std::string c = chars[i];
            std::ranges::replace(c, '\n', ' ');
            piece += c;
        }
        if (to < chars.size()) piece += "…";
        return piece;
    }
    return std::nullopt;
}

std::vector<MoveRecord> AppModel::recentMoves() const {
    std::vector<MoveRecord> recent;
    // The tray's menu is made before the history is in, and made again once it is announced.
    if (!historyLoaded()) return recent;
    const std::vector<MoveRecord>& past = history();
    // Newest first; undone moves are passed over without using up one of the places.
    for (auto it = past.rbegin(); it != past.rend() && recent.size() < kRecentMoves; ++it) {
        if (!it->undone) recent.push_back(*it);
    }
    return recent;
}

std::optional<std::string> AppModel::undoLastTitle() const {
    if (!historyLoaded()) return std::nullopt; // as for recentMoves
    const std::optional<LastUndo> last = lastUndo();
    if (!last) return std::nullopt;
    // Counts what is left of the batch: 3 gives "Undo Last 3 Moves", while a single remaining move
    // is named by its file.
    if (last->batchLeft > 1) return "Undo Last " + std::to_string(last->batchLeft) + " Moves";
    return std::string(Wording::undoMove) + " of “" + last->record->name + "”";
}

} // namespace lumaro
