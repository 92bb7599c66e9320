#pragma once

#include "LumaroUI/Board/BoardMove.h"
#include "LumaroUI/Look/HoverButton.h"
#include "LumaroUI/Look/Palette.h"

#include <QAccessibleWidget>
#include <QWidget>
#include <optional>
#include <string>
#include <string_view>

class QHBoxLayout;

namespace lumaro {

class BoardView;

// The board's own widgets around its lists: the tab and the header it is dragged by, and the small
// pieces of its header and footer.

class SymbolLabel final : public QWidget {
public:
    SymbolLabel(std::string_view name, QColor color, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    QColor color_;
};

class CloseButton final : public HoverButton {
public:
    CloseButton(std::string_view symbol, QColor color, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    QColor color_;
};

class TabButton final : public HoverButton {
public:
    TabButton(const QString& title, bool current, const Palette& pal, QWidget* parent);
    [[nodiscard]] bool isCurrent() const { return current_; }

    // Screen readers hear the footer's tabs as page tabs, the current one selected.
    class Accessible final : public QAccessibleWidget {
    public:
        explicit Accessible(TabButton* tab);
        [[nodiscard]] QAccessible::State state() const override;
        [[nodiscard]] QStringList actionNames() const override;
        void doAction(const QString& action) override;
    };
    static QAccessibleInterface* accessibleFactory(const QString& key, QObject* object);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool current_;
    Palette pal_;
};

// The footer's bars: content padded 14, 10, 14, 14 under a hairline across the top.
class Bar final : public QWidget {
public:
    Bar(const Palette& pal, int spacing, QWidget* parent);
    [[nodiscard]] QHBoxLayout* row() const { return row_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Palette pal_;
    QHBoxLayout* row_;
};

// What the board is dragged by: a press of the left button and the pointer's moves after it move the
// board; each grip ends the gesture in its own way.
class BoardGrip : public QWidget {
public:
    explicit BoardGrip(BoardView& view);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void report(std::optional<BoardMove> move);

    BoardView& view_;
    MoveGesture gesture_;
};

// The closed tab: a click opens the board, a drag moves it, and where there is no tray it carries the
// tray's menu.
class BoardTab final : public BoardGrip {
public:
    explicit BoardTab(BoardView& view);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

// The open board's header; a drag on it moves the board, after its controls had their chance.
class BoardHeader final : public BoardGrip {
public:
    using BoardGrip::BoardGrip;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace lumaro
