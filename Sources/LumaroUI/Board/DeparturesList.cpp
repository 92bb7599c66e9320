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
#include <set>

namespace lumaro {

namespace {

QString shown(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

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
    if (!screenshots.empty()) {
        if (!folders.isEmpty()) {
            folders += QStringLiteral(", and ");
        }
        folders += QStringLiteral("screenshots on your ") + joined(screenshots, " and ");
    }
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
    struct Item {
        Kind kind;
        std::size_t group = 0;
        std::size_t file = 0;
    };

    Items(AppModel& model, std::function<Date()> now, const Palette& pal, QObject* parent)
        : BoardListModel(pal, parent), model_(model), now_(std::move(now)) {}

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(items_.size());
    }
    [[nodiscard]] Kind kind(int index) const override { return items_.at(std::size_t(index)).kind; }
    [[nodiscard]] double spacerHeight(int) const override { return 8; }
    [[nodiscard]] Group group(int index) const override {
        const AppModel::DepartureGroup& g = groups_.at(items_.at(std::size_t(index)).group);
        return {shown(g.id), g.reason ? std::optional<QString>(shown(*g.reason)) : std::nullopt};
    }

    [[nodiscard]] bool isEmpty() const { return groups_.empty(); }
    [[nodiscard]] const std::vector<std::uint64_t>& order() const { return order_; }

    [[nodiscard]] std::optional<int> rowOf(std::uint64_t id) const {
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (items_[i].kind == Kind::row && file(int(i)).id() == id) {
                return int(i);
            }
        }
        return std::nullopt;
    }

    // The same groups holding the same files repaint only the rows whose file changed, so a copy's
    // progress redraws its own row; any other change lays the list out again.
    void update() {
        std::vector<AppModel::DepartureGroup> next = model_.departureGroups();
        const auto sameShape = [&] {
            if (next.size() != groups_.size()) {
                return false;
            }
            for (std::size_t g = 0; g < next.size(); ++g) {
                if (next[g].id != groups_[g].id || next[g].reason != groups_[g].reason ||
                    next[g].items.size() != groups_[g].items.size()) {
                    return false;
                }
                for (std::size_t f = 0; f < next[g].items.size(); ++f) {
                    if (next[g].items[f].id() != groups_[g].items[f].id()) {
                        return false;
                    }
                }
            }
            return true;
        };
        if (!sameShape()) {
            beginResetModel();
            groups_ = std::move(next);
            rebuild();
            endResetModel();
            return;
        }
        for (std::size_t i = 0; i < items_.size(); ++i) {
            const Item& item = items_[i];
            if (item.kind != Kind::row) {
                continue;
            }
            Departure& old = groups_[item.group].items[item.file];
            Departure& fresh = next[item.group].items[item.file];
            if (!(old == fresh)) {
                old = std::move(fresh);
                const QModelIndex changed = index(int(i));
                Q_EMIT dataChanged(changed, changed);
            }
        }
    }

    [[nodiscard]] const Departure& file(int index) const {
        const Item& item = items_.at(std::size_t(index));
        return groups_.at(item.group).items.at(item.file);
    }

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

        if (went && !d.failure) {
            row.gateSub = shown(went->pathLabel);
        } else if (d.failure) {
            row.gateSub = shown(*d.failure);
            row.gateSubColor = pal().alert();
        } else if (moving && d.progress) {
            const double p = *d.progress;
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
        addCommands(row, d);
        return row;
    }

    // The history record of a moved file's move, while the history keeps it.
    [[nodiscard]] const MoveRecord* movedBy(const Departure& d) const {
        if (!d.recordID) return nullptr;
        const auto& history = model_.history();
        const auto found = std::find_if(history.rbegin(), history.rend(),
                                        [&](const MoveRecord& r) { return r.id == *d.recordID; });
        return found == history.rend() ? nullptr : &*found;
    }

    // The focused file while it waits on this tab.
    [[nodiscard]] std::optional<std::uint64_t> focusedID() const {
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
    void rebuild() {
        items_.clear();
        order_.clear();
        for (std::size_t g = 0; g < groups_.size(); ++g) {
            items_.push_back({Kind::group, g, 0});
            for (std::size_t f = 0; f < groups_[g].items.size(); ++f) {
                items_.push_back({Kind::row, g, f});
                order_.push_back(groups_[g].items[f].id());
            }
        }
        if (!groups_.empty()) {
            items_.push_back({Kind::spacer, 0, 0});
        }
    }

    void addCommands(BoardRow& row, const Departure& d) const;

    AppModel& model_;
    std::function<Date()> now_;
    std::vector<AppModel::DepartureGroup> groups_;
    std::vector<Item> items_;
    std::vector<std::uint64_t> order_;
};

void DeparturesList::Items::addCommands(BoardRow& row, const Departure& d) const {
    AppModel* model = &model_;
    const std::uint64_t id = d.id();
    row.menu = [model, d](QMenu& menu) { TagMenu::fill(menu, *model, d); };
    row.onQuickLook = [model, id] { model->quickLook(id); };
    if (d.status == Departure::Status::moving && d.progress) {
        row.hoverAction = RowAction{QStringLiteral("CANCEL"), QStringLiteral("Cancel copy ") + row.name,
                                    [model, id] { model->cancelMove(id); }};
    }
    if (d.status == Departure::Status::departed && d.recordID) {
        row.hoverAction = RowAction{QStringLiteral("UNDO"), QStringLiteral("Undo move of ") + row.name,
                                    [model, record = *d.recordID] { model->undo(record); }};
    }
    if (d.status != Departure::Status::boarding) {
        return;
    }
    const bool clash = d.clash.has_value();
    const bool unsorted = d.isUnsorted();
    row.onToggle = [model, id] { model->toggleSelection(id); };
    row.action = [model, id, clash, unsorted](Qt::KeyboardModifiers modifiers) {
        // Shift and Ctrl clicks and clicks while selecting belong to the selection: they never move a file.
        if (modifiers & Qt::ShiftModifier) {
            model->extendSelection(id, model->departureOrder());
            return;
        }
        if (modifiers & Qt::ControlModifier || !model->selection().empty()) {
            model->toggleSelection(id);
            return;
        }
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

DeparturesList::DeparturesList(AppModel& model, std::function<Date()> now, const Palette& pal,
                               QWidget* parent)
    : ListFrame(
          {QStringLiteral("FILE"), QStringLiteral("GATE"), QStringLiteral("STATUS"), QStringLiteral("TIME")},
          allClearTitle, pal, parent),
      model_(model), items_(new Items(model, std::move(now), pal, this)) {
    list()->setBoardModel(items_);
    connect(&model_, &AppModel::departuresChanged, this, [this] { refresh(); });
    connect(&model_, &AppModel::stateChanged, this, [this] { refresh(); });
    connect(&model_, &AppModel::olderWithIdeasChanged, this, [this] { refresh(); });
    connect(&model_, &AppModel::selectionChanged, this, [this] { refreshMarks(); });
    connect(&model_, &AppModel::focusedChanged, this, [this] { refreshMarks(); });
    connect(&model_, &AppModel::tabChanged, this, [this] { refreshMarks(); });
    refresh();
}

std::optional<int> DeparturesList::rowOf(std::uint64_t id) const {
    return items_->rowOf(id);
}

void DeparturesList::setPal(const Palette& pal) {
    if (auto* review = qobject_cast<FooterButton*>(empty()->extra())) {
        review->setPalette(pal);
        review->setColor(pal.amber());
    }
    ListFrame::setPal(pal);
}

void DeparturesList::refreshMarks() {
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
        if (review == nullptr || review->title() != title) {
            AppModel* model = &model_;
            const Palette& pal = items_->pal();
            empty()->setExtra(new FooterButton(title, pal, pal.amber(), [model] { model->reviewOlder(); }));
        }
    }
    showEmpty(true);
}

} // namespace lumaro
