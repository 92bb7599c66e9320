#pragma once

#include "LumaroUI/Board/BoardParts.h"
#include "LumaroUI/Board/BoardRow.h"
#include "LumaroUI/Look/Palette.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QListView>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

class QStackedLayout;
class QVariantAnimation;

namespace lumaro {

// The items of one board list: rows, group headers, clear spacers and a closing note. The view asks
// for each item only when it paints it.
class BoardListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum class Kind { row, group, spacer, note };
    struct Group {
        QString title;
        std::optional<QString> reason;
    };

    BoardListModel(const Palette& pal, QObject* parent) : QAbstractListModel(parent), pal_(pal) {}

    [[nodiscard]] virtual Kind kind(int index) const = 0;
    [[nodiscard]] virtual BoardRow row(int index) const = 0;
    [[nodiscard]] virtual Group group(int index) const;
    [[nodiscard]] virtual double spacerHeight(int index) const;
    [[nodiscard]] virtual QString note(int index) const;
    // The tones every item of the list is drawn with.
    [[nodiscard]] const Palette& pal() const { return pal_; }
    void setPal(const Palette& pal);
    // Every item drawn again, none laid out again.
    void repaintAll();

    // Names for accessibility: a row's label, a header's texts, a note's sentence.
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

protected:
    // Lists `next` in place of `listed`, whose records stand from item `first` on: the same records in
    // the same order repaint only those that changed; anything else lays the list out again.
    template <class Record>
    void replaceRecords(std::vector<Record>& listed, std::vector<Record> next, int first) {
        const bool sameOrder =
            std::ranges::equal(next, listed, [](const Record& a, const Record& b) { return a.id == b.id; });
        if (!sameOrder) {
            beginResetModel();
            listed = std::move(next);
            endResetModel();
            return;
        }
        for (std::size_t i = 0; i < next.size(); ++i) {
            if (!(next[i] == listed[i])) {
                listed[i] = std::move(next[i]);
                const QModelIndex changed = index(int(i) + first);
                Q_EMIT dataChanged(changed, changed);
            }
        }
    }

private:
    Palette pal_;
};

// The scrolling list of one tab: draws only the items on screen, follows the pointer for the rows'
// hover state and hands clicks, context menus and tooltips to the rows' commands.
class BoardList final : public QListView {
    Q_OBJECT

public:
    explicit BoardList(QWidget* parent = nullptr);

    void setBoardModel(BoardListModel* model);
    [[nodiscard]] BoardListModel* boardModel() const { return model_; }

    // Brings the item wholly into view with the least movement, eased over 0.15 seconds; nothing moves
    // while the list is hidden or static, or when the item is already in view.
    void reveal(const QModelIndex& index);
    // Ends a running reveal at its target at once.
    void finishScrolling();
    // A list that grows to all its items instead of scrolling (snapshots).
    void setStatic(bool flat);
    [[nodiscard]] bool isStatic() const { return flat_; }

    [[nodiscard]] std::optional<int> hoveredRow() const;
    // How a row is drawn now: under the pointer or not, its status word turning over, its progress bar
    // on its way. The list remembers what it drew, so a change to a row it shows can be animated.
    [[nodiscard]] RowPainter::State rowState(int row, const BoardRow& content);
    // Status words change at once and progress bars jump (the user asked for less motion).
    void setReduceMotion(bool reduce) { reduceMotion_ = reduce; }
    [[nodiscard]] bool isAnimating() const { return !flips_.empty() || !bars_.empty(); }
    // One step of the running animations, as the timer takes it.
    void step();
    // The rectangle an item is drawn in, in the viewport's coordinates.
    [[nodiscard]] QRect itemRect(int row) const { return visualRect(model_->index(row)); }

    // For tests: the pointer at a point of the viewport, and a click there.
    void hoverAt(const QPoint& point);
    void clickAt(const QPoint& point, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setHover(const QModelIndex& index);
    void activate(const QPoint& point, Qt::KeyboardModifiers modifiers);
    // The row and the part of it under a point, when that part takes clicks.
    struct Target {
        QPersistentModelIndex index;
        RowPart part;
        bool operator==(const Target&) const = default;
    };
    [[nodiscard]] std::optional<Target> targetAt(const QPoint& point) const;

    void rowsChanged(const QModelIndex& from, const QModelIndex& to);
    void forgetMotion();

    struct Seen {
        QString status;
        std::optional<double> progress;
    };
    struct Turn {
        QString cells;  // shown now
        QString target; // the new word's cells
        std::vector<bool> flipping;
        int step = 0;
    };
    struct Bar {
        double from = 0;
        double to = 0;
        qint64 startMs = 0;
    };

    BoardListModel* model_ = nullptr;
    std::map<int, Seen> seen_;
    std::map<int, Turn> flips_;
    std::map<int, Bar> bars_;
    QTimer* motion_ = nullptr;
    QElapsedTimer clock_;
    bool reduceMotion_ = false;
    QPersistentModelIndex hover_;
    // Where the left button went down: a click counts only when it comes up on the same row and part.
    std::optional<Target> pressed_;
    bool flat_ = false;
    QVariantAnimation* scroll_ = nullptr;
};

// Paints the items of a BoardListModel; the hovered row comes from the list.
class BoardListDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit BoardListDelegate(BoardList* list);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    [[nodiscard]] static double noteHeight(const QString& text, double width);

private:
    BoardList* list_;
    // Measured once per list: laying out thousands of rows asks for each one's height.
    mutable int rowHeight_ = 0;
    mutable int groupHeight_ = 0;
};

// The frame of one board tab: the column labels over its list and, on a tab that has one, the empty
// board shown in the list's place while there is nothing to list. A tab sets its items on the list.
class ListFrame : public QWidget {
    Q_OBJECT

public:
    virtual void setPal(const Palette& pal);
    // Grows to all its rows instead of scrolling (snapshots).
    virtual void setStatic(bool flat);

    [[nodiscard]] BoardList* list() const { return list_; }
    [[nodiscard]] BoardListModel* items() const { return list_->boardModel(); }
    [[nodiscard]] Columns* columns() const { return columns_; }
    // None on a tab that always shows its list.
    [[nodiscard]] EmptyBoard* empty() const { return empty_; }
    [[nodiscard]] bool showsEmpty() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    // `emptyTitle`: the empty board's title until the tab sets its texts; none for a list alone.
    ListFrame(const QStringList& labels, const std::optional<QString>& emptyTitle, const Palette& pal,
              QWidget* parent);
    // The empty board in the list's place, or the list again.
    void showEmpty(bool shown);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Columns* columns_;
    BoardList* list_;
    EmptyBoard* empty_ = nullptr;
    QStackedLayout* stack_ = nullptr;
};

} // namespace lumaro
