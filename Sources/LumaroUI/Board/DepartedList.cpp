#include "LumaroUI/Board/DepartedList.h"

#include "LumaroUI/Board/RowTime.h"
#include "LumaroUI/Look/KindSymbol.h"
#include "LumaroUI/Look/ShownText.h"
#include "LumaroUI/Model/AppModel.h"

#include <QMenu>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace lumaro {

namespace {

QString shown(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

// One spacer, then one row per record of the searched history.
class DepartedList::Items final : public BoardListModel {
public:
    Items(AppModel& model, std::function<Date()> now, const Palette& pal, QObject* parent)
        : BoardListModel(parent), model_(model), now_(std::move(now)), pal_(pal) {}

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() || records_.empty() ? 0 : int(records_.size()) + 1;
    }
    [[nodiscard]] Kind kind(int index) const override { return index == 0 ? Kind::spacer : Kind::row; }
    [[nodiscard]] double spacerHeight(int) const override { return 6; }
    [[nodiscard]] const Palette& pal() const override { return pal_; }

    void setPal(const Palette& pal) {
        pal_ = pal;
        if (!records_.empty()) {
            Q_EMIT dataChanged(index(0), index(rowCount() - 1));
        }
    }

    [[nodiscard]] bool isEmpty() const { return records_.empty(); }

    // A new search or history: the same records in the same order only repaint those that changed
    // (a record marked undone); anything else lays the list out again.
    void update() {
        std::vector<MoveRecord> next = model_.searchedHistory();
        const bool sameOrder =
            next.size() == records_.size() &&
            std::equal(next.begin(), next.end(), records_.begin(),
                       [](const MoveRecord& a, const MoveRecord& b) { return a.id == b.id; });
        if (!sameOrder) {
            beginResetModel();
            records_ = std::move(next);
            endResetModel();
            return;
        }
        for (std::size_t i = 0; i < next.size(); ++i) {
            if (!(next[i] == records_[i])) {
                records_[i] = std::move(next[i]);
                const QModelIndex changed = index(int(i) + 1);
                Q_EMIT dataChanged(changed, changed);
            }
        }
    }

    [[nodiscard]] BoardRow row(int index) const override {
        const MoveRecord& r = records_.at(std::size_t(index - 1));
        BoardRow row;
        row.symbol = QString::fromLatin1(symbol(r.kind));
        row.name = ShownText::name(shown(r.name));
        if (const std::optional<std::string> snippet = model_.snippet(r)) {
            row.sub = shown(*snippet);
        } else {
            row.sub = r.automatic ? QStringLiteral("Automatic") : QStringLiteral("You approved");
        }
        row.gate = shown(r.gate);
        row.gateSub = shown(r.pathLabel);
        if (r.undone) {
            row.status = QStringLiteral("RETURNED");
            row.statusColor = pal_.faint();
        } else if (r.toTrash) {
            row.status = QStringLiteral("TRASHED");
            row.statusColor = pal_.done();
        } else if (r.archived.value_or(false)) {
            row.status = QStringLiteral("ARCHIVED");
            row.statusColor = pal_.done();
        } else {
            row.status = QStringLiteral("MOVED");
            row.statusColor = pal_.done();
        }
        row.time = rowTime(r.at, now_());
        row.dimmed = r.undone;
        row.pal = pal_;
        // Show and open follow the file: back where it came from once the move is undone.
        const std::string path = r.undone ? r.from : r.to;
        AppModel* model = &model_;
        const bool undoable = !r.undone;
        if (undoable) {
            row.hoverAction = RowAction{QStringLiteral("UNDO"), QStringLiteral("Undo move of ") + row.name,
                                        [model, id = r.id] { model->undo(id); }};
        }
        row.menu = [model, path, undoable, id = r.id](QMenu& menu) {
            if (undoable) menu.addAction(QStringLiteral("Undo Move"), [model, id] { model->undo(id); });
            menu.addAction(QStringLiteral("Show in Folder"), [model, path] {
                if (model->effects().reveal) {
                    model->effects().reveal(path);
                }
            });
            menu.addAction(QStringLiteral("Open"), [model, path] {
                if (model->effects().open) {
                    model->effects().open(path);
                }
            });
        };
        return row;
    }

private:
    AppModel& model_;
    std::function<Date()> now_;
    Palette pal_;
    std::vector<MoveRecord> records_;
};

DepartedList::DepartedList(AppModel& model, std::function<Date()> now, const Palette& pal, QWidget* parent)
    : QWidget(parent), model_(model), items_(new Items(model, std::move(now), pal, this)),
      columns_(new Columns(
          {QStringLiteral("FILE"), QStringLiteral("GATE"), QStringLiteral("STATUS"), QStringLiteral("TIME")},
          pal, this)),
      list_(new BoardList(this)), empty_(new EmptyBoard(nothingMovedTitle, {}, pal, nullptr, this)),
      stack_(new QStackedLayout) {
    list_->setBoardModel(items_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(columns_);
    stack_->addWidget(list_);
    stack_->addWidget(empty_);
    layout->addLayout(stack_, 1);
    connect(&model_, &AppModel::stateChanged, this, [this] { refresh(); });
    connect(&model_, &AppModel::searchChanged, this, [this] { refresh(); });
    refresh();
}

BoardListModel* DepartedList::items() const {
    return items_;
}

bool DepartedList::showsEmpty() const {
    return stack_->currentWidget() == empty_;
}

void DepartedList::setPal(const Palette& pal) {
    columns_->setPal(pal);
    empty_->setPal(pal);
    items_->setPal(pal);
}

void DepartedList::setStatic(bool flat) {
    list_->setStatic(flat);
    updateGeometry();
}

QSize DepartedList::sizeHint() const {
    const QWidget* body = showsEmpty() ? static_cast<const QWidget*>(empty_) : list_;
    return {780, columns_->sizeHint().height() + body->sizeHint().height()};
}

void DepartedList::refresh() {
    items_->update();
    if (!items_->isEmpty()) {
        stack_->setCurrentWidget(list_);
        return;
    }
    // Only a search typed into an empty field says "nothing moved"; spaces already count as a search.
    const std::string& search = model_.search();
    if (search.empty()) {
        empty_->setTexts(nothingMovedTitle,
                         QStringLiteral("Every move Lumaro makes is listed here, and each one "
                                        "can be undone while the file is still where Lumaro "
                                        "put it."));
    } else {
        empty_->setTexts(noMatchTitle, QStringLiteral("Nothing moved matches \u201C") + shown(search) +
                                           QStringLiteral("\u201D. Lumaro also searches the text inside "
                                                          "screenshots."));
    }
    stack_->setCurrentWidget(empty_);
}

} // namespace lumaro
