/*
 * Shows rows, group titles, notes and spacers in one list view and animates what changes in the
 * rows. The model names a kind for each line, and the view and its delegate go by it for size,
 * painting and pointer handling. A dataChanged signal reaches rowsChanged, which compares the new
 * content with what was recorded when the row was drawn and starts turning letters or a moving
 * bar. One timer then drives step, which asks for repaints, and painting fetches the momentary
 * state from rowState. ListFrame sets column headings above the list and can swap in an empty
 * page.
 */
#include "LumaroUI/Board/BoardList.h"

#include "LumaroUI/Board/ListAccessible.h"
#include "LumaroUI/Look/Font.h"
#include "LumaroUI/Look/Metrics.h"
#include "LumaroUI/Look/ShownText.h"
#include "LumaroUI/Look/Symbols.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QTextLayout>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace lumaro {

namespace {

// Used both to measure and to paint a note; with two different fonts the text would not fit its
// height.
QFont noteFont() {
    return Font::system(Metrics::footnote);
}

// noteHeight adds these margins and paint takes them off again, so both have to use the same
// values.
constexpr double noteSide = 22;
constexpr double noteTop = 14;
constexpr double noteBottom = 10;

} // namespace

// ---- List model

BoardListModel::Group BoardListModel::group(int) const {
    // An empty default, like the two below, so a model overrides just the methods for the kinds it
    // reports.
    return {};
}

double BoardListModel::spacerHeight(int) const {
    return 0;
}

QString BoardListModel::note(int) const {
    return {};
}

void BoardListModel::setPal(const Palette& pal) {
    pal_ = pal;
    repaintAll();
}

void BoardListModel::repaintAll() {
    // An empty list has no first and last row to name in the signal.
    if (rowCount() > 0) {
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    }
}

QVariant BoardListModel::data(const QModelIndex& index, int role) const {
    // An index kept from before the list shrank gets an empty answer instead of reaching past the
    // end.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    if (role == Qt::AccessibleDescriptionRole) {
        // What a click does, or what the row's own control is set to.
        if (kind(index.row()) != Kind::row) {
            return {};
        }
        const BoardRow r = row(index.row());
        // The click's action comes first: a row with both an action name and a status control is
        // described by the action.
        if (r.actionName) {
            return *r.actionName;
        }
        if (r.statusControl) {
            return r.statusControl->accessibilityName + QStringLiteral(": ") +
                   r.statusControl->accessibilityValue;
        }
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) {
        return {};
    }
    switch (kind(index.row())) {
    case Kind::row: {
        const BoardRow r = row(index.row());
        return role == Qt::DisplayRole ? r.name : r.accessibleLabel();
    }
    case Kind::group: {
        const Group g = group(index.row());
        // The title "Waiting" with the reason "offline" reads "Waiting, offline".
        return g.reason ? g.title + QStringLiteral(", ") + *g.reason : g.title;
    }
    case Kind::note:
        return note(index.row());
    case Kind::spacer:
        break;
    }
    return {};
}

// ---- List view

BoardList::BoardList(QWidget* parent) : QListView(parent) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(boardListAccessible);
        return true;
    }();
    (void)factoryInstalled;
    setItemDelegate(new BoardListDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, moves arrive just while a button is held, and the hover would not follow
    // the pointer.
    setMouseTracking(true);
    // reveal works out its goal in pixels, so the scroll bar has to count in pixels as well.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // A thin scroll indicator that reads on both palettes, instead of the style's full bar with
    // arrows, which is drawn in the application's colours rather than the board's.
    setStyleSheet(QStringLiteral(
        "QListView { background: transparent; border: none; }"
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 110); border-radius: 3px;"
        " min-height: 32px; margin: 2px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    scroll_ = new QVariantAnimation(this);
    scroll_->setDuration(150);
    scroll_->setEasingCurve(QEasingCurve(QEasingCurve::BezierSpline));
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    // The curve sets off quickly and slows into its end at (1, 1).
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    scroll_->setEasingCurve(easeOut);
    connect(scroll_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { verticalScrollBar()->setValue(value.toInt()); });
}

void BoardList::setBoardModel(BoardListModel* model) {
    model_ = model;
    setModel(model);
    hover_ = QPersistentModelIndex();
    forgetMotion();
    connect(model, &QAbstractItemModel::dataChanged, this, &BoardList::rowsChanged);
    connect(model, &QAbstractItemModel::modelReset, this, &BoardList::forgetMotion);
    connect(model, &QAbstractItemModel::rowsInserted, this, &BoardList::forgetMotion);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &BoardList::forgetMotion);
}

// The three maps are keyed by row number, and after a reset, an insertion or a removal the same
// number may stand for another file. Once they are cleared, the next paint records the row afresh
// and nothing turns from one file's status to another's.
void BoardList::forgetMotion() {
    seen_.clear();
    flips_.clear();
    bars_.clear();
    if (motion_) {
        motion_->stop();
    }
}

namespace {
constexpr int flipStepMs = 42;  // as FlapText turns its cells
constexpr int restingSteps = 3; // every cell turns for at least this many steps
constexpr int barMs = 250;      // a progress bar's way to its new width, linear
// A turning cell shows random characters from here until it settles.
const QString flapPool = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
} // namespace

void BoardList::rowsChanged(const QModelIndex& from, const QModelIndex& to) {
    // Only a row the list has drawn can turn over; a repaint of every row changes no word.
    if (reduceMotion_ || !from.isValid() || !to.isValid()) {
        return;
    }
    for (int i = from.row(); i <= to.row(); ++i) {
        // The entry holds the status and progress from the row's first paint or from the last
        // change handled here.
        const auto seen = seen_.find(i);
        if (seen == seen_.end() || model_->kind(i) != BoardListModel::Kind::row) {
            continue;
        }
        const BoardRow row = model_->row(i);
        if (seen->second.status != row.status) {
            const QString shown = RowPainter::statusCells(seen->second.status);
            const QString target = RowPainter::statusCells(row.status);
            // Cells turn one for one, so texts of different lengths are swapped without turning. A
            // change during a turn starts over at step 0 from the previous status's full text.
            if (shown.size() == target.size()) {
                flips_[i] = Turn{shown, target, std::vector<bool>(std::size_t(target.size()), false), 0};
            }
        }
        if (row.progress && seen->second.progress && *row.progress != *seen->second.progress) {
            // A bar still moving goes on from the width now shown, not from its old goal: halfway
            // from 0.2 to 0.6, a new value of 0.8 starts at 0.4.
            const auto running = bars_.find(i);
            const double start = running != bars_.end()
                                     ? rowState(i, row).shownProgress.value_or(*seen->second.progress)
                                     : *seen->second.progress;
            // One clock serves all bars and is not restarted, because each bar keeps its own start
            // time on it.
            if (!clock_.isValid()) {
                clock_.start();
            }
            bars_[i] = Bar{start, *row.progress, clock_.elapsed()};
        }
        // Recorded after both comparisons, so the next change is measured against this one.
        seen->second = {row.status, row.progress};
    }
    if (isAnimating()) {
        if (!motion_) {
            motion_ = new QTimer(this);
            motion_->setTimerType(Qt::PreciseTimer);
            motion_->setInterval(flipStepMs);
            connect(motion_, &QTimer::timeout, this, &BoardList::step);
        }
        // The first step runs at once rather than 42 ms later; if the timer already runs, new
        // turns join at its next tick.
        if (!motion_->isActive()) {
            step();
            motion_->start();
        }
    }
}

void BoardList::step() {
    for (auto it = flips_.begin(); it != flips_.end();) {
        Turn& turn = it->second;
        const int n = int(turn.target.size());
        // Cell j settles at step j + 3. With five cells the last settles at step 7, which is still
        // drawn; step 8 removes the turn, about 336 ms after the start.
        if (turn.step > n + restingSteps - 1) {
            // update() just schedules the paint, so the row is drawn after the erase below, with
            // its plain status.
            update(model_->index(it->first));
            it = flips_.erase(it);
            continue;
        }
        for (int j = 0; j < n; ++j) {
            const auto cell = std::size_t(j);
            // Cells settle from left to right, one a step; a cell blank in both texts stays blank
            // instead of turning.
            if (turn.step >= j + restingSteps || (turn.target[j] == u' ' && turn.cells[j] == u' ')) {
                turn.cells[j] = turn.target[j];
                turn.flipping[cell] = false;
            } else {
                turn.cells[j] = flapPool[int(QRandomGenerator::global()->bounded(int(flapPool.size())))];
                turn.flipping[cell] = true;
            }
        }
        ++turn.step;
        update(model_->index(it->first));
        ++it;
    }
    const qint64 now = clock_.isValid() ? clock_.elapsed() : 0;
    for (auto it = bars_.begin(); it != bars_.end();) {
        // Asked for even on the tick that drops the bar, so the row is painted once more at its
        // real progress. With ticks of 42 ms that comes at about 252 ms.
        update(model_->index(it->first));
        it = now - it->second.startMs >= barMs ? bars_.erase(it) : std::next(it);
    }
    // The timer stops itself once nothing moves, so a list at rest causes no wake-ups; rowsChanged
    // starts it again.
    if (!isAnimating() && motion_) {
        motion_->stop();
    }
}

// Called for each row as it is painted. Besides gathering the hover, the turning cells and the
// bar's width, it notes the row as drawn, without which rowsChanged would not animate it.
RowPainter::State BoardList::rowState(int row, const BoardRow& content) {
    RowPainter::State state;
    state.hover = hover_.isValid() && hover_.row() == row;
    // try_emplace leaves an existing entry alone, which matters because rowsChanged calls this
    // with the new content while it still compares against the old.
    seen_.try_emplace(row, Seen{content.status, content.progress});
    if (const auto flip = flips_.find(row); flip != flips_.end()) {
        state.flap = RowPainter::Flap{flip->second.cells, flip->second.flipping};
    }
    if (const auto bar = bars_.find(row); bar != bars_.end() && clock_.isValid()) {
        // Clamped, since a paint can come after the bar's time is up but before step drops it: at
        // 300 ms t stays 1.
        const double t = std::clamp(double(clock_.elapsed() - bar->second.startMs) / barMs, 0.0, 1.0);
        state.shownProgress = bar->second.from + (bar->second.to - bar->second.from) * t;
    }
    return state;
}

void BoardList::setStatic(bool flat) {
    flat_ = flat;
    setVerticalScrollBarPolicy(flat ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // The size hint depends on flat_, so the surrounding layout has to ask for it again.
    updateGeometry();
}

QSize BoardList::sizeHint() const {
    if (!flat_ || model_ == nullptr) {
        return QListView::sizeHint();
    }
    // A flat list asks for the height of all its lines together, so that none needs scrolling:
    // three of 40 and one of 30 make 150.
    int height = 0;
    for (int i = 0; i < model_->rowCount(); ++i) {
        height += sizeHintForRow(i);
    }
    return {780, height};
}

void BoardList::reveal(const QModelIndex& index) {
    if (!index.isValid() || flat_ || !isVisible()) {
        return;
    }
    const QRect item = visualRect(index);
    const QRect view = viewport()->rect();
    if (view.contains(item)) {
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    const int from = bar->value();
    // Scrolls no further than needed. In a view 400 high at value 100, a row with its bottom at
    // 449 leads to 100 + 449 - 399 = 150, and a row with its top at -30 leads to 70.
    const int to =
        item.top() < view.top() ? from + item.top() - view.top() : from + item.bottom() - view.bottom();
    // A scroll under way gives up its old goal, and the new one sets out from where the bar stands
    // now.
    scroll_->stop();
    scroll_->setStartValue(from);
    scroll_->setEndValue(std::clamp(to, bar->minimum(), bar->maximum()));
    scroll_->start();
}

void BoardList::finishScrolling() {
    if (scroll_->state() == QAbstractAnimation::Running) {
        // Jumping to the end time sets the final value at once and ends the animation.
        scroll_->setCurrentTime(scroll_->duration());
    }
}

std::optional<int> BoardList::hoveredRow() const {
    if (!hover_.isValid()) {
        return std::nullopt;
    }
    return hover_.row();
}

void BoardList::setHover(const QModelIndex& index) {
    QModelIndex next = index;
    // Groups, notes and spacers count as no hover at all.
    if (next.isValid() && model_->kind(next.row()) != BoardListModel::Kind::row) {
        next = QModelIndex();
    }
    if (QModelIndex(hover_) == next) {
        return;
    }
    const QModelIndex previous = hover_;
    // A persistent index moves along with its row when rows are inserted above it and turns
    // invalid when the row is removed.
    hover_ = QPersistentModelIndex(next);
    // Only the two rows change: the one the pointer left and the one it entered.
    if (previous.isValid()) {
        update(previous);
    }
    if (next.isValid()) {
        update(next);
    }
}

void BoardList::hoverAt(const QPoint& point) {
    setHover(indexAt(point));
}

void BoardList::clickAt(const QPoint& point, Qt::KeyboardModifiers modifiers) {
    // The hover is set first because targetAt passes it to the hit test, as the press handler does
    // too.
    hoverAt(point);
    activate(point, modifiers);
}

std::optional<BoardList::Target> BoardList::targetAt(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid() || model_->kind(index.row()) != BoardListModel::Kind::row) {
        return std::nullopt;
    }
    const RowPart part = RowPainter::hit(QRectF(visualRect(index)), model_->row(index.row()),
                                         QModelIndex(hover_) == index, point);
    if (part == RowPart::none) {
        return std::nullopt;
    }
    return Target{QPersistentModelIndex(index), part};
}

void BoardList::activate(const QPoint& point, Qt::KeyboardModifiers modifiers) {
    const std::optional<Target> target = targetAt(point);
    if (!target) {
        return;
    }
    const QModelIndex index = target->index;
    // A copy, so the callback being run stays alive even if it changes the model.
    const BoardRow row = model_->row(index.row());
    const QRectF rect(visualRect(index));
    switch (target->part) {
    case RowPart::check:
        if (row.onToggle) {
            row.onToggle();
        }
        break;
    case RowPart::hoverButton:
        if (row.hoverAction && row.hoverAction->action) {
            row.hoverAction->action();
        }
        break;
    case RowPart::statusControl:
        if (row.statusControl && row.statusControl->menu) {
            QMenu menu(this);
            row.statusControl->menu(menu);
            // The control's rectangle is in viewport coordinates; it is rounded outward to whole
            // pixels and mapped to the screen, where the menu opens along its lower edge.
            const QRect under = RowPainter::statusControlRect(rect, *row.statusControl).toAlignedRect();
            menu.exec(viewport()->mapToGlobal(under.bottomLeft()));
        }
        break;
    case RowPart::row:
        if (row.action) {
            row.action(modifiers);
        }
        break;
    case RowPart::none:
        break;
    }
}

void BoardList::mouseMoveEvent(QMouseEvent* event) {
    setHover(indexAt(event->position().toPoint()));
}

void BoardList::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        setHover(indexAt(at));
        pressed_ = targetAt(at);
    }
    // The base class is not called, so the view's own press handling stays out of the way.
    event->accept();
}

void BoardList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        // Taken out before the action runs, so a handler that opens a menu or changes the list
        // finds no press pending.
        const std::optional<Target> pressed = std::exchange(pressed_, std::nullopt);
        // Press and release have to meet the same part of the same row: going down on the check
        // and up on the name does nothing. If the row is removed in between, its index turns
        // invalid and no longer matches.
        if (pressed && pressed == targetAt(at)) {
            activate(at, event->modifiers());
        }
    }
    event->accept();
}

void BoardList::mouseDoubleClickEvent(QMouseEvent* event) {
    // A second click of a quick pair is a click of its own, not an edit or activation of the view.
    event->accept();
}

void BoardList::leaveEvent(QEvent* event) {
    setHover(QModelIndex());
    QListView::leaveEvent(event);
}

void BoardList::contextMenuEvent(QContextMenuEvent* event) {
    // Mapped from the global position, so the result does not depend on which widget's coordinates
    // the event carries.
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    if (!index.isValid() || model_->kind(index.row()) != BoardListModel::Kind::row) {
        return;
    }
    const BoardRow row = model_->row(index.row());
    if (!row.menu) {
        return;
    }
    QMenu menu(this);
    row.menu(menu);
    // The row fills the menu at this moment and may have nothing to offer; an empty menu is not
    // opened.
    if (!menu.isEmpty()) {
        menu.exec(event->globalPos());
    }
}

bool BoardList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip && model_ != nullptr) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        QString tip;
        if (index.isValid() && model_->kind(index.row()) == BoardListModel::Kind::row) {
            const BoardRow row = model_->row(index.row());
            const QRectF rect(visualRect(index));
            const bool hover = QModelIndex(hover_) == index;
            // The first match wins, in the order check, name, gate line; a match with empty text
            // is treated as no tip.
            if (RowPainter::hit(rect, row, hover, help->pos()) == RowPart::check) {
                tip = row.checkToolTip();
            } else if (RowPainter::nameRect(rect, row).contains(help->pos())) {
                tip = ShownText::toolTip(row.name);
            } else if (RowPainter::gateSubRect(rect).contains(help->pos())) {
                tip = ShownText::toolTip(row.gateSub);
            }
        }
        if (tip.isEmpty()) {
            // Takes away a tip left over from the place the pointer was at before.
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, viewport());
        }
        // Handled in both cases, so the base view does not look for a tip of its own.
        return true;
    }
    return QListView::viewportEvent(event);
}

void BoardList::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // Notes wrap to the new width.
    scheduleDelayedItemsLayout();
}

// ---- Delegate

BoardListDelegate::BoardListDelegate(BoardList* list) : QStyledItemDelegate(list), list_(list) {}

double BoardListDelegate::noteHeight(const QString& text, double width) {
    const QFontMetricsF metrics(noteFont());
    // At a width of 300 the text wraps within 256; two lines of 16 then give 14 + 32 + 10 = 56.
    // The huge height leaves room for the lines, and the minimum of 1 keeps a very narrow list
    // from giving a negative width.
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, std::max(1.0, width - 2 * noteSide), 1e6),
                                               int(Qt::AlignLeft | Qt::TextWordWrap), text);
    return noteTop + bounds.height() + noteBottom;
}

QSize BoardListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const BoardListModel* model = list_->boardModel();
    const int width = std::max(1, list_->viewport()->width());
    switch (model->kind(index.row())) {
    case BoardListModel::Kind::row:
        // Measured at first use and then kept, with 0 meaning not yet measured. Spacers and notes
        // are worked out at each call, because their height differs from line to line and a note's
        // also with the width.
        if (rowHeight_ == 0) rowHeight_ = int(std::ceil(RowPainter::height()));
        return {width, rowHeight_};
    case BoardListModel::Kind::group:
        if (groupHeight_ == 0) groupHeight_ = int(std::ceil(GroupHeader::height()));
        return {width, groupHeight_};
    case BoardListModel::Kind::spacer:
        return {width, int(std::ceil(model->spacerHeight(index.row())))};
    case BoardListModel::Kind::note:
        return {width, int(std::ceil(noteHeight(model->note(index.row()), width)))};
    }
    return {width, 0};
}

void BoardListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const BoardListModel* model = list_->boardModel();
    const QRectF rect(option.rect);
    switch (model->kind(index.row())) {
    case BoardListModel::Kind::row: {
        const BoardRow row = model->row(index.row());
        RowPainter::paint(*painter, rect, row, list_->rowState(index.row(), row));
        break;
    }
    case BoardListModel::Kind::group: {
        const BoardListModel::Group group = model->group(index.row());
        GroupHeader::paint(*painter, rect, group.title, group.reason, model->pal());
        break;
    }
    case BoardListModel::Kind::note: {
        // The painter is shared with the other lines, so the font and pen set here have to be
        // undone.
        painter->save();
        painter->setRenderHint(QPainter::TextAntialiasing);
        painter->setFont(noteFont());
        painter->setPen(model->pal().meta());
        painter->drawText(rect.adjusted(noteSide, noteTop, -noteSide, -noteBottom),
                          int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap), model->note(index.row()));
        painter->restore();
        break;
    }
    case BoardListModel::Kind::spacer:
        break;
    }
}

ListFrame::ListFrame(const QStringList& labels, const std::optional<QString>& emptyTitle, const Palette& pal,
                     QWidget* parent)
    : QWidget(parent), columns_(new Columns(labels, pal, this)), list_(new BoardList(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(columns_);
    // The rows are laid out on the viewport, narrower by the scroll bar while it shows.
    list_->verticalScrollBar()->installEventFilter(this);
    // Without an empty title there is no second page and the stack is not built, which is why
    // showsEmpty, showEmpty and setPal test for null.
    if (!emptyTitle) {
        layout->addWidget(list_, 1);
        return;
    }
    empty_ = new EmptyBoard(*emptyTitle, {}, pal, nullptr, this);
    stack_ = new QStackedLayout;
    stack_->addWidget(list_);
    stack_->addWidget(empty_);
    // The stack was made without a parent; adding it here hands it to the outer layout.
    layout->addLayout(stack_, 1);
}

bool ListFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->verticalScrollBar() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide || event->type() == QEvent::Resize)) {
        QScrollBar* bar = list_->verticalScrollBar();
        // Keeps the headings above their columns: a bar 10 wide takes 10 off their right side, a
        // hidden one nothing. isVisibleTo answers for the bar within the list even while the
        // window itself is hidden.
        columns_->setTrailingInset(bar->isVisibleTo(list_) ? bar->width() : 0);
    }
    return QWidget::eventFilter(watched, event);
}

bool ListFrame::showsEmpty() const {
    return stack_ != nullptr && stack_->currentWidget() == empty_;
}

void ListFrame::showEmpty(bool shown) {
    if (stack_ != nullptr) {
        stack_->setCurrentWidget(shown ? static_cast<QWidget*>(empty_) : list_);
    }
}

void ListFrame::setPal(const Palette& pal) {
    columns_->setPal(pal);
    if (empty_ != nullptr) {
        empty_->setPal(pal);
    }
    items()->setPal(pal);
}

void ListFrame::setStatic(bool flat) {
    list_->setStatic(flat);
    // The frame's size hint is built from the list's, so the layout around the frame has to be
    // told as well.
    updateGeometry();
}

QSize ListFrame::sizeHint() const {
    // Goes by the page in view, whereas the stack's own hint would take the larger of the two.
    const QWidget* body = showsEmpty() ? static_cast<const QWidget*>(empty_) : list_;
    return {780, columns_->sizeHint().height() + body->sizeHint().height()};
}

} // namespace lumaro
