/*
 * Handles which files on the board are selected, focused and previewed, and what the keys do with
 * them. The selection is a set of file ids, built as a copy and handed over whole to setSelection;
 * only boarding files are added to it. The focus is a single id that counts only while its row is
 * shown on the departures tab. Keys start from that focus, move it through departureOrder, and
 * pass Return on to keepBoth, choose or move.
 */
#include "LumaroUI/Model/AppModel.h"

#include <algorithm>

namespace lumaro {

namespace {

// Null, for an id no longer on the board, counts as not waiting, so lookups can be passed in
// directly.
bool waiting(const Departure* d) {
    return d && d->status == Departure::Status::boarding;
}

} // namespace

// Returns copies in the order of departures_, not in the order of selecting. Ids still selected
// but no longer boarding are left out.
std::vector<Departure> AppModel::selectedDepartures() const {
    std::vector<Departure> selected;
    for (const Departure& d : departures_) {
        if (d.status == Departure::Status::boarding && selection_.contains(d.id())) selected.push_back(d);
    }
    return selected;
}

void AppModel::toggleSelection(std::uint64_t id) {
    std::set<std::uint64_t> selection = selection_;
    // Only a waiting file is selected, but any selected one can be let go: one that started moving
    // meanwhile would otherwise stay selected for good.
    if (!selection.erase(id)) {
        if (!waiting(departure(id))) return;
        selection.insert(id);
    }
    setSelection(std::move(selection));
}

void AppModel::extendSelection(std::uint64_t id, const std::vector<std::uint64_t>& order) {
    const auto clicked = std::ranges::find(order, id);
    if (clicked == order.end()) return;
    const auto t = static_cast<std::size_t>(clicked - order.begin());
    // The other end of the range is the lowest selected row in the given order, found by searching
    // from the end. With nothing selected it stays at the clicked row, and the range is that row
    // alone.
    std::size_t a = t;
    for (std::size_t i = order.size(); i-- > 0;) {
        if (selection_.contains(order[i])) {
            a = i;
            break;
        }
    }
    std::set<std::uint64_t> selection = selection_;
    // Both ends are included and earlier selections stay. With rows 1 and 4 selected and a click
    // on row 2, a is 4 and t is 2, so rows 2 to 4 are gone through and row 1 remains selected.
    // Rows in between that aren't waiting are passed over.
    for (std::size_t i = std::min(a, t); i <= std::max(a, t); ++i) {
        if (waiting(departure(order[i]))) selection.insert(order[i]);
    }
    setSelection(std::move(selection));
}

void AppModel::selectAllWaiting() {
    std::set<std::uint64_t> all;
    for (const Departure& d : departures_) {
        if (d.status == Departure::Status::boarding) all.insert(d.id());
    }
    setSelection(std::move(all));
}

void AppModel::clearSelection() {
    setSelection({});
}

std::optional<Departure> AppModel::focusedDeparture() const {
    if (tab_ != Tab::departures || !focused_) return std::nullopt;
    const std::vector<std::uint64_t> order = departureOrder();
    // The focused id can outlast its row, so it must still be in the shown order. The result is a
    // copy, which stays usable when the departures change afterwards.
    if (std::ranges::find(order, *focused_) == order.end()) return std::nullopt;
    const Departure* d = departure(*focused_);
    return d ? std::optional(*d) : std::nullopt;
}

std::optional<std::string> AppModel::previewURL(std::uint64_t id) const {
    const Departure* d = departure(id);
    if (!d) return std::nullopt;
    // A departed file is previewed where its history record says it went. Without such a record
    // the path from its facts is used.
    if (d->status == Departure::Status::departed && d->recordID) {
        const auto r =
            std::ranges::find_if(history(), [&](const MoveRecord& x) { return x.id == *d->recordID; });
        if (r != history().end()) return r->to;
    }
    return d->facts.path;
}

void AppModel::quickLook(std::uint64_t id) {
    const auto path = previewURL(id);
    if (!path) return;
    setFocused(id);
    if (effects_.preview) effects_.preview(path);
}

bool AppModel::handleBoardKey(BoardKey key) {
    // False tells the caller that the key was not used here.
    if (!boardOpen_ || !state_.welcomed || tab_ != Tab::departures) return false;
    const std::vector<std::uint64_t> order = departureOrder();
    const bool previewing = effects_.isPreviewing && effects_.isPreviewing();
    const auto closePreview = [&] {
        if (effects_.preview) effects_.preview(std::nullopt);
    };
    const std::optional<Departure> current = focusedDeparture();

    switch (key) {
    case BoardKey::up:
    case BoardKey::down: {
        if (order.empty()) return false;
        // With no focus, down begins at the first row and up at the last. Otherwise the index
        // stops at the ends: with three rows, down from index 2 gives min(3, 2) = 2, and the key
        // still counts as handled.
        std::size_t index = key == BoardKey::down ? 0 : order.size() - 1;
        if (current) {
            const auto i = static_cast<std::size_t>(std::ranges::find(order, current->id()) - order.begin());
            index = key == BoardKey::down ? std::min(i + 1, order.size() - 1) : (i == 0 ? 0 : i - 1);
        }
        setFocused(order[index]);
        // A preview that is already open follows the focus; a closed one is not opened.
        if (previewing && effects_.preview) {
            if (const auto path = previewURL(order[index])) effects_.preview(path);
        }
        return true;
    }
    case BoardKey::enter: {
        // A file being moved or already moved has nothing for Return: the board's default takes it.
        if (!current || current->status != Departure::Status::boarding) return false;
        const auto at = std::ranges::find(order, current->id());
        // Only rows below are searched. With A waiting, B departed and C waiting, Return on A
        // focuses C; with none waiting below, the focus stays. The focus moves before the file is
        // acted on, and current is a copy, so it still names the file Return was pressed on.
        const auto next = std::find_if(at == order.end() ? at : at + 1, order.end(),
                                       [&](std::uint64_t id) { return waiting(departure(id)); });
        if (next != order.end()) setFocused(*next);
        // The clash is tested first, so a clashing file goes to keepBoth even if it is unsorted
        // too.
        if (current->clash) {
            keepBoth(current->id());
        } else if (current->isUnsorted()) {
            choose(current->id());
        } else {
            move(current->id());
        }
        return true;
    }
    case BoardKey::space: {
        // An open preview closes without needing a focused row; opening one does need it.
        if (previewing) {
            closePreview();
            return true;
        }
        if (!current) return false;
        const auto path = previewURL(current->id());
        if (!path) return false;
        if (effects_.preview) effects_.preview(path);
        return true;
    }
    case BoardKey::escape:
        if (!previewing) return false;
        closePreview();
        return true;
    }
    return false;
}

void AppModel::unhold(std::uint64_t id) {
    // Only a held file: one being copied or already moved must not become movable a second time.
    const Departure* d = departure(id);
    if (!d || d->status != Departure::Status::held) return;
    editDeparture(id, [](Departure& x) { x.status = Departure::Status::boarding; });
    // Being held is noted in two places, the row's status and the saved set of ids, so both are
    // changed before the save.
    editState([&](LumaroState& s) { s.held.erase(id); });
    save();
}

} // namespace lumaro
