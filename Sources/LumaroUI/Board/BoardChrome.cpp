/*
 * Draws the board's small pieces (symbols, footer tabs and bars) and turns mouse events on the two
 * grips into board moves. A grip feeds the pointer's positions into its gesture and passes what
 * comes out to the view's reportMove. The press and the moves are shared; the release differs,
 * since the closed tab has to tell a click from a drag and the header does not. The footer tabs
 * also register an accessibility interface, so assistive tools can see which one is current and
 * press it.
 */
#include "LumaroUI/Board/BoardChrome.h"

#include "LumaroUI/Board/BoardShape.h"
#include "LumaroUI/Board/BoardView.h"
#include "LumaroUI/Look/Font.h"
#include "LumaroUI/Look/Symbols.h"
#include "LumaroUI/Model/AppModel.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace lumaro {

SymbolLabel::SymbolLabel(std::string_view name, QColor color, QWidget* parent)
    : QWidget(parent), name_(name), color_(color) {
    // The symbol's side may be fractional; rounding up keeps its far edge inside the widget.
    const int side = int(std::ceil(Symbols::side(11)));
    setFixedSize(side, side);
}

void SymbolLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Symbols::paint(painter, name_, QRectF(rect()), color_);
}

CloseButton::CloseButton(std::string_view symbol, QColor color, QWidget* parent)
    : HoverButton(parent), symbol_(symbol), color_(color) {
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void CloseButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = Symbols::side(11);
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    Symbols::paint(painter, symbol_, box, color_);
}

TabButton::TabButton(const QString& title, bool current, const Palette& pal, QWidget* parent)
    : HoverButton(parent), current_(current), pal_(pal) {
    // The initialiser runs once per process, when the first tab is built, so the factory is in
    // place before a tab can be asked for its interface.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setText(title);
    setFont(Font::system(13, current ? QFont::Medium : QFont::Normal));
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(title);
}

TabButton::Accessible::Accessible(TabButton* tab) : QAccessibleWidget(tab, QAccessible::PageTab) {
    addControllingSignal(QStringLiteral("clicked(bool)"));
}

QAccessible::State TabButton::Accessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.selectable = true;
    state.selected = static_cast<TabButton*>(widget())->isCurrent();
    return state;
}

// The tab takes no focus, so the base class has no focus action to offer; press is added here and
// answered in doAction.
QStringList TabButton::Accessible::actionNames() const {
    return QAccessibleWidget::actionNames() << pressAction();
}

void TabButton::Accessible::doAction(const QString& action) {
    if (action == pressAction()) {
        static_cast<TabButton*>(widget())->click();
    } else {
        QAccessibleWidget::doAction(action);
    }
}

// Qt asks this about objects of any class; null leaves the object to the other factories.
QAccessibleInterface* TabButton::accessibleFactory(const QString&, QObject* object) {
    if (auto* tab = dynamic_cast<TabButton*>(object)) return new Accessible(tab);
    return nullptr;
}

// Ten pixels at each side of the title and six above and below: a title 40 wide in a font 16 high
// asks for 60 by 28.
QSize TabButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 20, metrics.height() + 12};
}

void TabButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (current_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(pal_.hover());
        painter.drawPath(continuousRoundedRect(QRectF(rect()), 8));
    }
    painter.setPen(current_ ? pal_.text() : pal_.meta());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

Bar::Bar(const Palette& pal, int spacing, QWidget* parent) : QWidget(parent), pal_(pal) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(14, 10, 14, 14);
    row_->setSpacing(spacing);
}

void Bar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Lies within the row's top margin of 10, so the content stays clear of it.
    painter.fillRect(QRectF(0, 0, width(), 1), pal_.hair());
}

BoardGrip::BoardGrip(BoardView& view) : QWidget(&view), view_(view) {}

void BoardGrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Global positions, because the board moves under the pointer and positions local to the
        // widget would shift with it.
        gesture_.press(event->globalPosition());
    }
}

void BoardGrip::mouseMoveEvent(QMouseEvent* event) {
    if (view_.setup_.onMove) {
        report(gesture_.move(event->globalPosition()));
    }
}

void BoardGrip::report(std::optional<BoardMove> move) {
    view_.reportMove(move);
}

BoardTab::BoardTab(BoardView& view) : BoardGrip(view) {
    setCursor(Qt::PointingHandCursor);
}

void BoardTab::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // Read before release(), which ends the gesture.
    const bool dragged = gesture_.dragging();
    const auto ended = gesture_.release();
    if (dragged) {
        report(ended);
    } else if (rect().contains(event->position().toPoint())) {
        // Let go inside the tab without a drag, so a click; letting go outside cancels it, as with
        // a button.
        view_.model_.setBoardOpen(true);
    }
}

void BoardTab::contextMenuEvent(QContextMenuEvent* event) {
    if (view_.tabMenu_) {
        view_.tabMenu_->popup(event->globalPos());
    }
}

void BoardHeader::mouseReleaseEvent(QMouseEvent* event) {
    // A press that never became a drag is released too, so it does not carry over into the next
    // one, but nothing is reported for it.
    if (event->button() == Qt::LeftButton && gesture_.dragging()) {
        report(gesture_.release());
    } else {
        (void)gesture_.release();
    }
}

} // namespace lumaro
