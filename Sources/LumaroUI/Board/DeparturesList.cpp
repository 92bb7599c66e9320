/*
 * Keeps the board of waiting, moving and moved files in step with the model. Changes to the files
 * or state ask refresh_ for a refresh, in which Items compares the model's groups with its own
 * copies and tells the view about the differences; when nothing is listed, a welcome sentence and
 * perhaps a review button are shown instead. Selection, focus and tab changes go through
 * refreshMarks(), which repaints, because row() reads those marks from the model as it builds a
 * row. The callbacks put on a row call into the model and leave items_ alone.
 */
#include "LumaroUI/Board/DeparturesList.h"

#include "LumaroCore/Common/ByteCount.h"
#include "LumaroCore/Common/Wording.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroUI/Look/Clock.h"
#include "LumaroUI/Look/FlapText.h"
#include "LumaroUI/Look/FooterButton.h"
#include "LumaroUI/Look/KindSymbol.h"
#include "LumaroUI/Look/ShownText.h"
#include "LumaroUI/Model/AppModel.h"
#include "LumaroUI/Tags/TagMenu.h"

#include <QMenu>
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace lumaro {

namespace {

QString shown(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Gives an empty string for no names, which lets welcome() see that a part is missing. The glue
// goes between all names, so three become "A and B and C".
QString joined(const std::vector<std::string>& names, const char* glue) {
    QStringList parts;
    for (const std::string& name : names) {
        parts << shown(name);
    }
    return parts.join(QString::fromUtf8(glue));
}

} // namespace

QString DeparturesList::kindWord(FileKind kind) {
    return FlapText::capitalised(QString::fromUtf8(kind.noun()));
}

QString DeparturesList::welcome(const LumaroState& state) {
    // Both sides of the comparison go through Paths::canonical, so that two spellings of one
    // folder can match. Comparing the raw paths would list such a folder as watched in full.
    std::set<std::string> screenshotsOnly;
    for (const std::string& path : state.settings.screenshotsOnly) {
        screenshotsOnly.insert(Paths::canonical(path));
    }
    std::vector<std::string> full;
    std::vector<std::string> screenshots;
    for (const std::string& folder : state.settings.watched) {
        (screenshotsOnly.contains(Paths::canonical(folder)) ? screenshots : full)
            .push_back(Paths::lastComponent(folder));
    }
    QString folders = joined(full, " and ");
    // With Downloads in full and Desktop in screenshots, folders becomes "Downloads, and
    // screenshots on your Desktop". With Desktop alone the first part is empty and the comma is
    // left out, giving "screenshots on your Desktop".
    if (!screenshots.empty()) {
        if (!folders.isEmpty()) {
            folders += QStringLiteral(", and ");
        }
        folders += QStringLiteral("screenshots on your ") + joined(screenshots, " and ");
    }
    // all_of is true when there are no routes at all, so a fresh state counts as having learned
    // nothing. One route that is not built in, or one history record, is enough to switch to the
    // other sentence.
    const bool learnedNothing =
        std::ranges::all_of(state.routes, [](const Route& r) { return r.builtIn; }) && state.history.empty();
    if (learnedNothing) {
        return QStringLiteral("Lumaro is watching ") + folders +
               QStringLiteral(
                   ". Move a file yourself once, and Lumaro remembers where that kind of file goes.");
    }
    return QStringLiteral("Nothing waiting. New files in ") + folders +
           QStringLiteral(" will show up as tags.");
}

// Per group: its header, then its files; one spacer after the last group.
class DeparturesList::Items final : public BoardListModel {
public:
    // One item as listed: a group's header carries the group, a row its file.
    struct Item {
        Kind kind;
        std::string group; // the group's id, for a header
        std::optional<std::string> reason;
        Departure file;
    };
    // One item as the model has it now, pointing into the model.
    struct Next {
        Kind kind;
        // Both pointers are borrowed: group from the vector that update() holds, file from the
        // model's departures. A Next must not outlive that update() call or a change to either
        // list.
        const AppModel::DepartureGroupIndex* group = nullptr;
        const Departure* file = nullptr;

        // Asks whether both stand for the same entry, by file id or group id, whatever else has
        // changed in it. Two spacers count as the same, because listed() adds at most one.
        [[nodiscard]] bool sameAs(const Item& item) const {
            return kind == item.kind && (kind == Kind::row     ? file->id() == item.file.id()
                                         : kind == Kind::group ? group->id == item.group
                                                               : true);
        }
        // Asked once the ids are known to match. It compares what the stored copy supplies to the
        // view: the whole Departure for a file, the reason for a group. A spacer has nothing that
        // can differ.
        [[nodiscard]] bool shownAs(const Item& item) const {
            return kind == Kind::row ? *file == item.file
                                     : kind != Kind::group || group->reason == item.reason;
        }
        // Copies what the pointers refer to, so the stored item stays valid after the model's
        // lists change. Fields that do not belong to the kind keep their default values.
        [[nodiscard]] std::unique_ptr<Item> item() const {
            if (kind == Kind::row) return std::make_unique<Item>(Item{kind, {}, std::nullopt, *file});
            if (kind == Kind::group) return std::make_unique<Item>(Item{kind, group->id, group->reason, {}});
            return std::make_unique<Item>(Item{kind, {}, std::nullopt, {}});
        }
    };

    Items(AppModel& model, std::function<Date()> now, const Palette& pal, QObject* parent)
        : BoardListModel(pal, parent), model_(model), now_(std::move(now)) {}

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(items_.size());
    }
    [[nodiscard]] Kind kind(int index) const override { return items_.at(std::size_t(index))->kind; }
    [[nodiscard]] double spacerHeight(int) const override { return 8; }
    [[nodiscard]] Group group(int index) const override {
        const Item& g = *items_.at(std::size_t(index));
        return {shown(g.group), g.reason ? std::optional<QString>(shown(*g.reason)) : std::nullopt};
    }

    [[nodiscard]] bool isEmpty() const { return items_.empty(); }

    // Headers count towards the position: in a list of header, a, b, the file b is at 2. That is
    // the index the view uses, so the result can go straight to index().
    [[nodiscard]] std::optional<int> rowOf(std::uint64_t id) const {
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (items_[i]->kind == Kind::row && items_[i]->file.id() == id) {
                return int(i);
            }
        }
        return std::nullopt;
    }

    // Follows the model's groups with the least the view must redo: the files that came are inserted,
    // the ones that went are removed and a file that changed repaints its own row, so a copy's progress
    // redraws one row and files arriving while the board is open never lay out the whole list again.
    // Only a change of order lays the list out afresh.
    void update() {
        // This vector must live until update() returns: next holds pointers to its elements and
        // newGroups holds string views of their ids.
        const std::vector<AppModel::DepartureGroupIndex> groups = model_.departureGroupIndices();
        const std::vector<Next> next = listed(groups);
        // The ids of both lists are gathered before anything changes, so the loop can tell a file
        // that has gone from one that merely stands elsewhere without searching the lists again.
        std::unordered_set<std::uint64_t> oldFiles;
        std::unordered_set<std::string> oldGroups;
        for (const auto& item : items_) {
            if (item->kind == Kind::row) oldFiles.insert(item->file.id());
            if (item->kind == Kind::group) oldGroups.insert(item->group);
        }
        std::unordered_set<std::uint64_t> newFiles;
        std::unordered_set<std::string_view> newGroups;
        for (const Next& item : next) {
            if (item.kind == Kind::row) newFiles.insert(item.file->id());
            if (item.kind == Kind::group) newGroups.insert(item.group->id);
        }
        const bool newSpacer = !next.empty();
        const bool oldSpacer = !items_.empty();
        const auto stays = [&](const Item& item) {
            return item.kind == Kind::row     ? newFiles.contains(item.file.id())
                   : item.kind == Kind::group ? newGroups.contains(item.group)
                                              : newSpacer;
        };
        const auto stood = [&](const Next& item) {
            return item.kind == Kind::row     ? oldFiles.contains(item.file->id())
                   : item.kind == Kind::group ? oldGroups.contains(item.group->id)
                                              : oldSpacer;
        };

        // items_ is always the first j items of `next` followed by the old items not yet looked at.
        std::size_t j = 0;
        // Leaving out headers and the spacer, take old a, b and new c, a: c did not stand before
        // and is inserted at 0, a matches at 1, and b is gone and is removed at 2. With old a, b
        // and new b, a, both files stay and both stood before, so neither a removal nor an
        // insertion applies and the list is reset.
        while (j < next.size() || j < items_.size()) {
            const bool oldLeft = j < items_.size();
            if (oldLeft && j < next.size() && next[j].sameAs(*items_[j])) {
                if (!next[j].shownAs(*items_[j])) {
                    // The stored copy is replaced before the signal, because the view answers it
                    // by reading the item again.
                    items_[j] = next[j].item();
                    const QModelIndex changed = index(int(j));
                    Q_EMIT dataChanged(changed, changed);
                }
                ++j;
            } else if (oldLeft && !stays(*items_[j])) {
                // Neighbouring items that are gone leave in one removal. j stays where it is, as
                // the next old item moves into its place.
                std::size_t end = j;
                while (end < items_.size() && !stays(*items_[end]))
                    ++end;
                // Qt takes the last row as inclusive, hence end - 1: with j at 2 and end at 5,
                // rows 2 to 4 go. The erase has to stand between the begin and end calls so that
                // the view's row count stays in step.
                beginRemoveRows({}, int(j), int(end) - 1);
                items_.erase(items_.begin() + std::ptrdiff_t(j), items_.begin() + std::ptrdiff_t(end));
                endRemoveRows();
            } else if (j < next.size() && !stood(next[j])) {
                std::size_t end = j;
                while (end < next.size() && !stood(next[end]))
                    ++end;
                // The copies are made ahead of beginInsertRows, which leaves only the insertion
                // itself between the two calls.
                std::vector<std::unique_ptr<Item>> coming;
                coming.reserve(end - j);
                for (std::size_t k = j; k < end; ++k)
                    coming.push_back(next[k].item());
                beginInsertRows({}, int(j), int(end) - 1);
                items_.insert(items_.begin() + std::ptrdiff_t(j), std::make_move_iterator(coming.begin()),
                              std::make_move_iterator(coming.end()));
                endInsertRows();
                // The inserted items were copied from next, so they match it already and need no
                // second look.
                j = end;
            } else {
                // Something moved: the list is laid out again. Its groups follow their newest file, so
                // files arriving in many groups reorder them on most turns; the rows that did not
                // change are kept rather than copied again.
                std::unordered_map<std::uint64_t, std::size_t> at;
                // These positions stay right throughout the loop below, since items are moved out
                // of items_ without shortening it.
                for (std::size_t k = 0; k < items_.size(); ++k)
                    if (items_[k]->kind == Kind::row) at.emplace(items_[k]->file.id(), k);
                beginResetModel();
                std::vector<std::unique_ptr<Item>> laidOut;
                laidOut.reserve(next.size());
                for (const Next& item : next) {
                    const auto old = item.kind == Kind::row ? at.find(item.file->id()) : at.end();
                    // Taking an item leaves a null pointer behind, so the null test keeps an id
                    // that is listed twice from using the same item again; the second one gets a
                    // fresh copy. A file whose contents changed is copied afresh too.
                    if (old != at.end() && items_[old->second] && item.shownAs(*items_[old->second]))
                        laidOut.push_back(std::move(items_[old->second]));
                    else
                        laidOut.push_back(item.item());
                }
                items_ = std::move(laidOut);
                endResetModel();
                return;
            }
        }
    }

    [[nodiscard]] const Departure& file(int index) const { return items_.at(std::size_t(index))->file; }

    // Combines the stored Departure with values read live from the model: selection, focus and the
    // move's record, plus the current time. A change of selection therefore needs a repaint but no
    // change to items_. The index should be that of a file, as headers and the spacer hold only a
    // default Departure.
    [[nodiscard]] BoardRow row(int index) const override {
        const Departure& d = file(index);
        const FileFacts& facts = d.facts;
        const bool waiting = d.status == Departure::Status::boarding;
        const bool moving = d.status == Departure::Status::moving;
        const bool departed = d.status == Departure::Status::departed;
        BoardRow row;
        row.symbol = QString::fromLatin1(symbol(facts.kind));
        row.name = ShownText::name(shown(d.name()));
        const std::optional<std::string> host = facts.sourceHost();
        row.sub = (host ? shown(*host) : kindWord(facts.kind)) + QStringLiteral(" \u00B7 ") +
                  shown(ByteCount::fileSize(facts.size));
        row.gate = d.proposal ? shown(d.proposal->gate) : QStringLiteral("\u2014");
        // A moved file went where its move's record says: a folder chosen for it, or the archive,
        // rather than what was proposed (or nothing, for a file that had no route).
        const MoveRecord* went = departed ? movedBy(d) : nullptr;
        if (went) row.gate = shown(went->gate);

        // A failure outranks the copy progress and the folder path on the second line, and it also
        // keeps a moved file's recorded path from showing.
        if (went && !d.failure) {
            row.gateSub = shown(went->pathLabel);
        } else if (d.failure) {
            row.gateSub = shown(*d.failure);
            row.gateSubColor = pal().alert();
        } else if (moving && d.progress) {
            const double p = *d.progress;
            // Progress that is not finite counts as 0, since converting NaN or infinity to an
            // integer is undefined. Otherwise the product is cut to whole bytes: 0.5 of 1001 bytes
            // gives 500.
            const auto copied = std::int64_t(std::trunc(double(facts.size) * (std::isfinite(p) ? p : 0.0)));
            row.gateSub = QStringLiteral("Copying to another drive \u00B7 ") +
                          shown(ByteCount::fileSize(copied)) + QStringLiteral(" of ") +
                          shown(ByteCount::fileSize(facts.size));
        } else if (!d.proposal) {
            row.gateSub = QString::fromUtf8(Wording::chooseAFolder);
        } else {
            row.gateSub = shown(d.proposal->pathLabel);
            if (waiting && d.proposal->createsFolder) {
                row.gateSub += QStringLiteral(" \u00B7 new folder");
            }
        }

        // The clash is tested first, so a waiting file with both a clash and a failure reads CLASH
        // here while its second line gives the failure.
        if (waiting) {
            if (d.clash) {
                row.status = QStringLiteral("CLASH");
                row.statusColor = pal().alert();
            } else if (d.failure) {
                row.status = QStringLiteral("FAILED");
                row.statusColor = pal().alert();
            } else if (d.isUnsorted()) {
                row.status = QStringLiteral("UNSORTED");
                row.statusColor = pal().meta();
            } else {
                row.status = QStringLiteral("READY");
                row.statusColor = pal().amber();
            }
        } else if (moving) {
            row.status = QStringLiteral("MOVING");
            row.statusColor = pal().amber();
        } else {
            row.status = d.archived                          ? QStringLiteral("ARCHIVED")
                         : d.proposal && d.proposal->isTrash ? QStringLiteral("TRASHED")
                                                             : QStringLiteral("MOVED");
            row.statusColor = pal().done();
        }

        row.time = Clock::ago(facts.arrivedAt, now_());
        row.dimmed = departed;
        row.pal = pal();
        row.selectable = waiting;
        row.selected = model_.selection().contains(d.id());
        row.selecting = !model_.selection().empty();
        row.focused = focusedID() == d.id();
        if (moving) {
            row.progress = d.progress;
        }
        if (waiting) {
            row.actionName = d.clash       ? QStringLiteral("Keep both")
                             : !d.proposal ? QString::fromUtf8(Wording::chooseAFolder)
                                           : QStringLiteral("Move to ") + shown(d.proposal->gate);
        }
        // Has to run after row.name is set, because the hover button's accessible label includes
        // it.
        addCommands(row, d);
        return row;
    }

    // The history record of a moved file's move, while the history keeps it.
    [[nodiscard]] const MoveRecord* movedBy(const Departure& d) const {
        // Without a record id, or with a record that is not in the history, the result is null and
        // row() falls back on the proposal's gate.
        if (!d.recordID) return nullptr;
        const auto& history = model_.history();
        const auto found = std::find_if(history.rbegin(), history.rend(),
                                        [&](const MoveRecord& r) { return r.id == *d.recordID; });
        return found == history.rend() ? nullptr : &*found;
    }

    // The focused file while it waits on this tab.
    [[nodiscard]] std::optional<std::uint64_t> focusedID() const {
        // Marking and scrolling both use this rather than model_.focused(), so both stop together
        // when another tab is open or the file no longer waits.
        const std::optional<std::uint64_t> id = model_.focused();
        if (!id || model_.tab() != AppModel::Tab::departures) {
            return std::nullopt;
        }
        const Departure* d = model_.departure(*id);
        if (d == nullptr || d->status != Departure::Status::boarding) {
            return std::nullopt;
        }
        return id;
    }

private:
    [[nodiscard]] std::vector<Next> listed(const std::vector<AppModel::DepartureGroupIndex>& groups) const {
        // Counts the most that can be added, so the vector is allocated once: groups of 2 and 3
        // files need 1 + 3 + 4 = 8 places, headers and spacer included. No groups give an empty
        // list without a spacer, which is what isEmpty() and the empty board depend on.
        std::size_t count = 1;
        for (const AppModel::DepartureGroupIndex& g : groups)
            count += 1 + g.items.size();
        std::vector<Next> items;
        items.reserve(count);
        for (const AppModel::DepartureGroupIndex& g : groups) {
            items.push_back({Kind::group, &g, nullptr});
            // A group lists positions in the model's departures, not the files themselves, so
            // groups and departures must come from the same state of the model. update() fetches
            // and uses both in one go.
            for (const std::size_t i : g.items)
                items.push_back({Kind::row, nullptr, &model_.departures()[i]});
        }
        if (!items.empty()) items.push_back({Kind::spacer, nullptr, nullptr});
        return items;
    }

    void addCommands(BoardRow& row, const Departure& d) const;

    AppModel& model_;
    std::function<Date()> now_;
    // Held by pointer: files arriving go in at the head of the list, which moves every item after them.
    std::vector<std::unique_ptr<Item>> items_;
};

void DeparturesList::Items::addCommands(BoardRow& row, const Departure& d) const {
    // The callbacks can run after update() has replaced the item that d refers to, so they capture
    // the model's pointer and plain values. The menu takes a whole copy of d and so describes the
    // file as it was when the row was built.
    AppModel* model = &model_;
    const std::uint64_t id = d.id();
    row.menu = [model, d](QMenu& menu) { TagMenu::fill(menu, *model, d); };
    row.onQuickLook = [model, id] { model->quickLook(id); };
    // A moving file gets this button only once it has progress to report. A file has one status at
    // a time, so CANCEL and UNDO cannot both apply.
    if (d.status == Departure::Status::moving && d.progress) {
        row.hoverAction = RowAction{QStringLiteral("CANCEL"), QStringLiteral("Cancel copy ") + row.name,
                                    [model, id] { model->cancelMove(id); }};
    }
    if (d.status == Departure::Status::departed && d.recordID) {
        row.hoverAction = RowAction{QStringLiteral("UNDO"), QStringLiteral("Undo move of ") + row.name,
                                    [model, record = *d.recordID] { model->undo(record); }};
    }
    // The rest is for waiting files. Moving and moved files cannot be ticked or clicked, but they
    // keep the menu, the preview and any hover button set above.
    if (d.status != Departure::Status::boarding) {
        return;
    }
    const bool clash = d.clash.has_value();
    const bool unsorted = d.isUnsorted();
    row.onToggle = [model, id] { model->toggleSelection(id); };
    // clash and unsorted are fixed when the row is built, whereas the selection is read at the
    // click, so a selection begun in between still counts.
    row.action = [model, id, clash, unsorted](Qt::KeyboardModifiers modifiers) {
        // Shift and Ctrl clicks and clicks while selecting belong to the selection: they never move a file.
        if (modifiers & Qt::ShiftModifier) {
            // Shift is tested before Ctrl, so a click with both extends the selection instead of
            // toggling one file.
            model->extendSelection(id, model->departureOrder());
            return;
        }
        if (modifiers & Qt::ControlModifier || !model->selection().empty()) {
            model->toggleSelection(id);
            return;
        }
        // Reached only while nothing is selected. Alt comes before the other cases, so it holds a
        // file even when that file has a clash or is unsorted.
        if (modifiers & Qt::AltModifier) {
            model->hold(id);
        } else if (clash) {
            model->keepBoth(id);
        } else if (unsorted) {
            model->choose(id);
        } else {
            model->move(id);
        }
    };
}

// Items is a child of this widget and is deleted with it. The closing refresh() is called
// directly, so the list or the welcome text is in place before the constructor returns.
DeparturesList::DeparturesList(AppModel& model, std::function<Date()> now, const Palette& pal,
                               QWidget* parent)
    : ListFrame(
          {QStringLiteral("FILE"), QStringLiteral("GATE"), QStringLiteral("STATUS"), QStringLiteral("TIME")},
          allClearTitle, pal, parent),
      model_(model), items_(new Items(model, std::move(now), pal, this)),
      refresh_(this, [this] { refresh(); }) {
    list()->setBoardModel(items_);
    // These three signals only request a refresh. The handlers of the three mark signals below run
    // directly and flush a pending request first.
    for (auto signal :
         {&AppModel::departuresChanged, &AppModel::stateChanged, &AppModel::olderWithIdeasChanged})
        connect(&model_, signal, this, [this] { refresh_.request(); });
    connect(&model_, &AppModel::selectionChanged, this, [this] { refreshMarks(); });
    connect(&model_, &AppModel::focusedChanged, this, [this] { refreshMarks(); });
    connect(&model_, &AppModel::tabChanged, this, [this] { refreshMarks(); });
    refresh();
}

std::optional<int> DeparturesList::rowOf(std::uint64_t id) const {
    return items_->rowOf(id);
}

// The review button is not a list row, so it gets its new colours here by hand. The cast gives
// null when the empty board has no such button.
void DeparturesList::setPal(const Palette& pal) {
    if (auto* review = qobject_cast<FooterButton*>(empty()->extra())) {
        review->setPalette(pal);
        review->setColor(pal.amber());
    }
    ListFrame::setPal(pal);
}

// revealFocused() records a focus as dealt with even when its file has no row, so the list must be
// brought up to date first; otherwise a file that has just arrived would be focused without being
// scrolled to.
void DeparturesList::refreshMarks() {
    refresh_.flush(); // the focused file may have come in this turn
    // Selecting shows every check box, so a change of selection repaints the visible rows.
    items_->repaintAll();
    revealFocused();
}

void DeparturesList::revealFocused() {
    // Only a move of the focus to another file scrolls; a focus already set when the list first shows,
    // or the same file again after the list changed, does not.
    const std::optional<std::uint64_t> focused = items_->focusedID();
    if (focused == revealed_) {
        return;
    }
    // Stored also when there is no focus, so leaving the tab and coming back to the same focused
    // file scrolls to it again.
    revealed_ = focused;
    if (const std::optional<int> row = focused ? items_->rowOf(*focused) : std::nullopt) {
        list()->reveal(items_->index(*row));
    }
}

void DeparturesList::refresh() {
    items_->update();
    if (!items_->isEmpty()) {
        showEmpty(false);
        revealFocused();
        return;
    }
    empty()->setTexts(allClearTitle, welcome(model_.state()));
    const std::size_t older = model_.olderWithIdeas().size();
    if (older == 0) {
        empty()->setExtra(nullptr);
    } else {
        const QString title = QString::fromStdString(Wording::reviewOlder(std::int64_t(older)));
        auto* review = qobject_cast<FooterButton*>(empty()->extra());
        // A button whose title still fits is kept, so repeated refreshes of an empty board do not
        // rebuild it. A different title means a new button in the current palette.
        if (review == nullptr || review->title() != title) {
            AppModel* model = &model_;
            const Palette& pal = items_->pal();
            empty()->setExtra(new FooterButton(title, pal, pal.amber(), [model] { model->reviewOlder(); }));
        }
    }
    showEmpty(true);
}

} // namespace lumaro
