/*
 * Describes the painted board list to assistive technology as a tree: the list, its items, and
 * within an item the check box, hover button and status control it has at the moment. The inner
 * parts are not widgets, so their interfaces keep a position and ask the board model for the row
 * anew when queried. Interfaces are made on first request and registered with Qt; ListAccessible
 * keeps the ids of its rows, RowAccessible those of its pieces, and each deletes its own when
 * destroyed. Actions run the callbacks that the row itself carries.
 */
#include "LumaroUI/Board/ListAccessible.h"

#include "LumaroUI/Board/BoardList.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QMenu>
#include <QPointer>
#include <optional>
#include <vector>

namespace lumaro {
namespace {

// The values also serve as keys in RowAccessible's cache, so a piece keeps its interface while the
// others come and go.
enum class Piece { check, button, control };

// RowAccessible both offers this name and compares incoming actions with it, so the two uses must
// stay the same string.
QString quickLook() {
    return QStringLiteral("Quick Look");
}

// What the accessible pieces share: the list, and the row as the list has it now.
struct Place {
    // Turns null when the list is destroyed, so an interface that a client still holds can notice
    // it instead of reading a dead widget.
    QPointer<BoardList> list;
    int row = -1;

    // Builds the row again on each call, so the answer follows the current list. It is empty once
    // the list or its model is gone, for headers and spacers, and past the end: when the count
    // drops from 8 to 5, position 6 has no content.
    [[nodiscard]] std::optional<BoardRow> content() const {
        if (!list || !list->boardModel() || row < 0 || row >= list->boardModel()->rowCount()) return std::nullopt;
        if (list->boardModel()->kind(row) != BoardListModel::Kind::row) return std::nullopt;
        return list->boardModel()->row(row);
    }
    // local is measured from the item's top left corner. An item at (0, 120) and a box at (10, 8)
    // give (10, 128) in the viewport, which is then mapped to the screen.
    [[nodiscard]] QRect globalRect(const QRectF& local) const {
        if (!list) return {};
        const QRect item = list->itemRect(row);
        return QRect(list->viewport()->mapToGlobal(item.topLeft() + local.topLeft().toPoint()),
                     local.size().toSize());
    }
    // Starts at zero rather than at the item's place, because globalRect() adds the item's
    // position; adding it here as well would count it twice.
    [[nodiscard]] QRectF itemBox() const {
        return list ? QRectF(QPointF(0, 0), QSizeF(list->itemRect(row).size())) : QRectF();
    }
};

class PieceAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PieceAccessible(Place place, Piece piece, QAccessibleInterface* row) : place_(place), part_(piece), row_(row) {}

    // A hover button that goes away makes its interface invalid, though the object stays cached
    // and becomes valid again if the button returns.
    [[nodiscard]] bool isValid() const override { return present(); }
    [[nodiscard]] QObject* object() const override { return nullptr; }
    [[nodiscard]] QWindow* window() const override {
        return place_.list ? place_.list->window()->windowHandle() : nullptr;
    }
    [[nodiscard]] QAccessibleInterface* parent() const override { return row_; }
    [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    [[nodiscard]] QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    // The optional parts are tested on each request, since the button or control may have gone
    // after the client obtained this interface.
    [[nodiscard]] QString text(QAccessible::Text t) const override {
        const auto r = place_.content();
        if (!r) return {};
        switch (part_) {
        case Piece::check:
            if (t == QAccessible::Name) return r->checkAccessibleName();
            if (t == QAccessible::Help) return r->checkToolTip();
            break;
        case Piece::button:
            if (t == QAccessible::Name && r->hoverAction) return r->hoverAction->accessibilityName;
            break;
        case Piece::control:
            if (t == QAccessible::Name && r->statusControl) return r->statusControl->accessibilityName;
            if (t == QAccessible::Value && r->statusControl) return r->statusControl->accessibilityValue;
            break;
        }
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    // A missing button or control gives an empty rectangle, which contains no point, so
    // RowAccessible::childAt() cannot hit it.
    [[nodiscard]] QRect rect() const override {
        const auto r = place_.content();
        if (!r) return {};
        const QRectF box = place_.itemBox();
        switch (part_) {
        case Piece::check:
            return place_.globalRect(RowPainter::checkRect(box));
        case Piece::button:
            return r->hoverAction ? place_.globalRect(RowPainter::hoverButtonRect(box, *r->hoverAction)) : QRect();
        case Piece::control:
            return r->statusControl ? place_.globalRect(RowPainter::statusControlRect(box, *r->statusControl))
                                    : QRect();
        }
        return {};
    }
    [[nodiscard]] QAccessible::Role role() const override {
        switch (part_) {
        case Piece::check:
            return QAccessible::CheckBox;
        case Piece::button:
            return QAccessible::Button;
        case Piece::control:
            return QAccessible::ButtonMenu;
        }
        return QAccessible::NoRole;
    }
    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State state;
        const auto r = place_.content();
        if (!r) {
            state.invalid = true;
            return state;
        }
        if (part_ == Piece::check) {
            state.checkable = true;
            state.checked = r->selected;
        }
        if (part_ == Piece::control) state.hasPopup = bool(r->statusControl && r->statusControl->menu);
        return state;
    }
    // The cast selects the action interface's own part of the object. With two base classes,
    // converting a plain this to void* would hand out the wrong address.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    [[nodiscard]] QStringList actionNames() const override {
        if (!present()) return {};
        switch (part_) {
        case Piece::check:
            return {toggleAction()};
        case Piece::button:
            return {pressAction()};
        case Piece::control:
            return {showMenuAction()};
        }
        return {};
    }
    void doAction(const QString& action) override {
        const auto r = place_.content();
        // actionNames() is empty for an absent piece, so this one test turns away both unknown
        // names and pieces that have gone. r is this call's own copy of the row, so its callback
        // stays alive even if running it changes the list.
        if (!r || !actionNames().contains(action)) return;
        if (part_ == Piece::check && r->onToggle) r->onToggle();
        if (part_ == Piece::button && r->hoverAction && r->hoverAction->action) r->hoverAction->action();
        // A status control can come without a menu, and then the action does nothing. exec()
        // returns when the menu closes, so r and the callbacks in it last as long as the menu is
        // open.
        if (part_ == Piece::control && r->statusControl && r->statusControl->menu && place_.list) {
            QMenu menu(place_.list);
            r->statusControl->menu(menu);
            menu.exec(rect().bottomLeft());
        }
    }
    [[nodiscard]] QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // RowAccessible::presentParts() applies the same three tests to decide which pieces are
    // children, so a change here belongs there too.
    [[nodiscard]] bool present() const {
        const auto r = place_.content();
        if (!r) return false;
        switch (part_) {
        case Piece::check:
            return r->selectable;
        case Piece::button:
            return r->hoverAction.has_value();
        case Piece::control:
            return r->statusControl.has_value();
        }
        return false;
    }

    Place place_;
    Piece part_;
    // Not owned. The row deletes its pieces in its destructor, so the pointer stays good for the
    // life of the piece.
    QAccessibleInterface* row_;
};

class RowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowAccessible(Place place, QAccessibleInterface* list) : place_(place), list_(list) {}
    ~RowAccessible() override {
        // Registered interfaces belong to Qt's cache, so they are deleted by id; a plain delete
        // would leave the cache pointing at a dead object.
        for (const QAccessible::Id id : std::as_const(parts_))
            QAccessible::deleteAccessibleInterface(id);
    }

    // Headers and spacers use this class as well, so having no row content does not make the
    // interface invalid.
    [[nodiscard]] bool isValid() const override { return place_.list != nullptr; }
    [[nodiscard]] QObject* object() const override { return nullptr; }
    [[nodiscard]] QWindow* window() const override {
        return place_.list ? place_.list->window()->windowHandle() : nullptr;
    }
    [[nodiscard]] QAccessibleInterface* parent() const override { return list_; }
    [[nodiscard]] int childCount() const override { return int(presentParts().size()); }
    // The index counts the pieces present now and is not a Piece value: on a row with a hover
    // button but no check box, child 0 is the button.
    [[nodiscard]] QAccessibleInterface* child(int index) const override {
        const auto parts = presentParts();
        if (index < 0 || index >= int(parts.size())) return nullptr;
        return partInterface(parts[std::size_t(index)]);
    }
    // Comparing pointers works because partInterface() hands out the same registered object for a
    // piece each time.
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child) return i;
        return -1;
    }
    [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i)
            if (child(i)->rect().contains(x, y)) return child(i);
        return nullptr;
    }
    [[nodiscard]] QString text(QAccessible::Text t) const override {
        const auto r = place_.content();
        if (!r) {
            // Headers and spacers have no row content, so their name comes from the model's
            // accessible text role instead.
            if (t == QAccessible::Name && place_.list && place_.list->boardModel())
                return place_.list->boardModel()->data(place_.list->boardModel()->index(place_.row), Qt::AccessibleTextRole).toString();
            return {};
        }
        if (t == QAccessible::Name) return r->accessibleLabel();
        if (t == QAccessible::Description) return r->actionName.value_or(QString());
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    [[nodiscard]] QRect rect() const override { return place_.globalRect(place_.itemBox()); }
    // A row with a click action is announced as a button. Rows without one are list items, and so
    // are headers and spacers.
    [[nodiscard]] QAccessible::Role role() const override {
        const auto r = place_.content();
        return r && r->action ? QAccessible::Button : QAccessible::ListItem;
    }
    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State state;
        const auto r = place_.content();
        if (r) {
            state.selectable = r->selectable;
            state.selected = r->selected;
            state.focused = r->focused;
        }
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    [[nodiscard]] QStringList actionNames() const override {
        QStringList names;
        const auto r = place_.content();
        if (!r) return names;
        if (r->action) names << pressAction();
        if (r->onQuickLook) names << quickLook();
        return names;
    }
    void doAction(const QString& action) override {
        const auto r = place_.content();
        if (!r) return;
        // Takes the path of a plain click. For a waiting file in DeparturesList this means that,
        // while a selection exists, pressing toggles the file instead of moving it.
        if (action == pressAction() && r->action) r->action(Qt::NoModifier);
        if (action == quickLook() && r->onQuickLook) r->onQuickLook();
    }
    [[nodiscard]] QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    [[nodiscard]] std::vector<Piece> presentParts() const {
        std::vector<Piece> parts;
        const auto r = place_.content();
        if (!r) return parts;
        if (r->selectable) parts.push_back(Piece::check);
        if (r->hoverAction) parts.push_back(Piece::button);
        if (r->statusControl) parts.push_back(Piece::control);
        return parts;
    }
    // Makes the piece on first request and finds it by its id afterwards. Qt declares the child
    // functions const, hence the mutable cache and the const_cast for the parent pointer.
    [[nodiscard]] QAccessibleInterface* partInterface(Piece piece) const {
        auto found = parts_.find(int(piece));
        if (found == parts_.end()) {
            auto* made = new PieceAccessible(place_, piece, const_cast<RowAccessible*>(this));
            found = parts_.insert(int(piece), QAccessible::registerAccessibleInterface(made));
        }
        return QAccessible::accessibleInterface(*found);
    }

    Place place_;
    QAccessibleInterface* list_;
    mutable QHash<int, QAccessible::Id> parts_;
};

class ListAccessible final : public QAccessibleWidget {
public:
    explicit ListAccessible(BoardList* list) : QAccessibleWidget(list, QAccessible::List) {}
    ~ListAccessible() override {
        for (const QAccessible::Id id : std::as_const(rows_))
            QAccessible::deleteAccessibleInterface(id);
    }

    // Headers and spacers are counted too, so child positions equal model rows.
    [[nodiscard]] int childCount() const override {
        const BoardListModel* model = list()->boardModel();
        return model ? model->rowCount() : 0;
    }
    // Interfaces are kept by position, not by file: after an insertion at the head, the interface
    // for position 1 describes whatever stands there now. A position past the end is refused even
    // if its interface was cached while the list was longer.
    [[nodiscard]] QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        auto found = rows_.find(index);
        if (found == rows_.end()) {
            auto* made = new RowAccessible({list(), index}, const_cast<ListAccessible*>(this));
            found = rows_.insert(index, QAccessible::registerAccessibleInterface(made));
        }
        return QAccessible::accessibleInterface(*found);
    }
    // Looks only through the rows made so far, which is enough because row interfaces come from
    // child(). Asking child() for each position instead would create an interface for the whole
    // list.
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
        for (auto it = rows_.cbegin(); it != rows_.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child) return it.key();
        return -1;
    }
    // The view finds the item under the point, so at most one row interface has to be made.
    [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = list()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = list()->indexAt(at);
        return index.isValid() ? child(index.row()) : nullptr;
    }

private:
    // The cast holds because the constructor accepts nothing but a BoardList.
    [[nodiscard]] BoardList* list() const { return static_cast<BoardList*>(widget()); }
    mutable QHash<int, QAccessible::Id> rows_;
};

} // namespace

// Has the form of a QAccessible factory. Null for other objects lets Qt go on to its other
// factories, and a null object ends there too, as qobject_cast passes null through.
QAccessibleInterface* boardListAccessible(const QString&, QObject* object) {
    if (auto* list = qobject_cast<BoardList*>(object)) return new ListAccessible(list);
    return nullptr;
}

} // namespace lumaro
