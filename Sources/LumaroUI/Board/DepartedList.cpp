/*
 * Feeds the list of past moves: each record of the model's searched history becomes a row with a
 * status, an age, an undo command and a menu. State changes and search changes both lead to
 * refresh(), which first lets Items take over the new records and then chooses between the list
 * and the empty message. Rows are built on request from the copied records, while the age comes
 * from the clock at that moment. Commands go straight to the model, and after construction the
 * list changes only when one of those two signals arrives.
 */
#include "LumaroUI/Board/DepartedList.h"

#include "LumaroCore/Common/Wording.h"
#include "LumaroUI/Look/Clock.h"
#include "LumaroUI/Look/KindSymbol.h"
#include "LumaroUI/Look/ShownText.h"
#include "LumaroUI/Model/AppModel.h"

#include <QMenu>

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
        : BoardListModel(pal, parent), model_(model), now_(std::move(now)) {}

    // Counts the leading spacer with the records, so three records give four items, while an empty
    // history gives none rather than a lone spacer. A valid parent has no children because the
    // list is flat.
    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() || records_.empty() ? 0 : int(records_.size()) + 1;
    }
    [[nodiscard]] Kind kind(int index) const override { return index == 0 ? Kind::spacer : Kind::row; }
    [[nodiscard]] double spacerHeight(int) const override { return 6; }

    [[nodiscard]] bool isEmpty() const { return records_.empty(); }

    // A new search or history; a record marked undone repaints alone.
    void update() { replaceRecords(records_, model_.searchedHistory(), 1); }

    // Expects an index from 1 on, since item 0 is the spacer: item 3 shows records_[2]. Index 0
    // would wrap round to a huge position and make at() throw.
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
        // The order decides which status wins: a trashed move that was undone reads RETURNED, not
        // TRASHED. An archived flag that is not set counts as false and falls through to MOVED.
        if (r.undone) {
            row.status = QStringLiteral("RETURNED");
            row.statusColor = pal().faint();
        } else if (r.toTrash) {
            row.status = QStringLiteral("TRASHED");
            row.statusColor = pal().done();
        } else if (r.archived.value_or(false)) {
            row.status = QStringLiteral("ARCHIVED");
            row.statusColor = pal().done();
        } else {
            row.status = QStringLiteral("MOVED");
            row.statusColor = pal().done();
        }
        row.time = Clock::ago(r.at, now_());
        row.dimmed = r.undone;
        row.pal = pal();
        // Show and open follow the file: back where it came from once the move is undone.
        const std::string path = r.undone ? r.from : r.to;
        // The callbacks below can run after this call has returned, so they hold the model's
        // pointer and their own copies of the id and path, not references to the record, which
        // update() may replace.
        AppModel* model = &model_;
        const bool undoable = !r.undone;
        if (undoable) {
            row.hoverAction = RowAction{QStringLiteral("UNDO"), QStringLiteral("Undo move of ") + row.name,
                                        [model, id = r.id] { model->undo(id); }};
        }
        row.menu = [model, path, undoable, id = r.id](QMenu& menu) {
            if (undoable)
                menu.addAction(QString::fromUtf8(Wording::undoMove), [model, id] { model->undo(id); });
            // The effect is tested when the entry is chosen, so without a reveal effect the entry
            // does nothing. Open works the same way.
            menu.addAction(QString::fromUtf8(Wording::showInFolder), [model, path] {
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
    std::vector<MoveRecord> records_;
};

// Items becomes a child of this widget and is deleted with it. The refresh() at the end fills the
// list, since the signals only report later changes.
DepartedList::DepartedList(AppModel& model, std::function<Date()> now, const Palette& pal, QWidget* parent)
    : ListFrame(
          {QStringLiteral("FILE"), QStringLiteral("GATE"), QStringLiteral("STATUS"), QStringLiteral("TIME")},
          nothingMovedTitle, pal, parent),
      model_(model), items_(new Items(model, std::move(now), pal, this)) {
    list()->setBoardModel(items_);
    connect(&model_, &AppModel::stateChanged, this, [this] { refresh(); });
    connect(&model_, &AppModel::searchChanged, this, [this] { refresh(); });
    refresh();
}

// The items are updated first because isEmpty() has to answer for the new search. The texts are
// set again on each empty refresh, as the quoted search can differ from last time.
void DepartedList::refresh() {
    items_->update();
    if (!items_->isEmpty()) {
        showEmpty(false);
        return;
    }
    // Only a search typed into an empty field says "nothing moved"; spaces already count as a search.
    const std::string& search = model_.search();
    if (search.empty()) {
        empty()->setTexts(nothingMovedTitle,
                          QStringLiteral("Every move Lumaro makes is listed here, and each one "
                                         "can be undone while the file is still where Lumaro "
                                         "put it."));
    } else {
        empty()->setTexts(noMatchTitle, QStringLiteral("Nothing moved matches \u201C") + shown(search) +
                                            QStringLiteral("\u201D. Lumaro also searches the text inside "
                                                           "screenshots."));
    }
    showEmpty(true);
}

} // namespace lumaro
