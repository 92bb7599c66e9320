/*
 * Draws a board as a list of rows, group titles, notes and gaps, together with the column labels
 * above it, the message shown in its place, a search field and a text button. A BoardListModel
 * gives the kind and content of each line; the delegate reads them to size and paint, and asks
 * BoardList for a row's passing state: hover, turning letters, moving bar. Painting a row also
 * records what it showed, and a later dataChanged is compared with that record, so a row must be
 * painted once before it can animate. Mouse positions go through RowPainter's hit test and end in
 * callbacks carried by the row. ListFrame joins labels, list and message and keeps the labels in
 * line with the rows when the scroll bar appears.
 */
#include "LumaroUI/Board/ListKit.h"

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
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QKeyEvent>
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

// Columns takes its height from this font and paints with it, so a change here moves both
// together.
QFont labelFont() {
    QFont font = Font::board(Metrics::caption, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.7);
    return font;
}

// Widths measured with this font include the 1.5 px added to each letter: ten letters take 15 px
// more than in the plain font. GroupHeader::paint places the reason by that width, so it has to
// measure with the very font it draws with.
QFont groupTitleFont() {
    QFont font = Font::board(Metrics::caption, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    return font;
}

QFont noteFont() {
    return Font::system(Metrics::footnote);
}

// noteHeight and the delegate's paint both apply these insets. In a list 780 px wide the text gets
// 780 - 2 * 22 = 736 px; if the two disagreed, lines would break at other words than were
// measured.
constexpr double noteSide = 22;
constexpr double noteTop = 14;
constexpr double noteBottom = 10;

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

} // namespace

// ---- Labels

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // Left to itself QLabel guesses the format, and a text that looks like HTML would be rendered
    // as markup.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

// ---- Columns

Columns::Columns(QStringList labels, const Palette& pal, QWidget* parent)
    : QWidget(parent), labels_(std::move(labels)), pal_(pal) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Columns::setPal(const Palette& pal) {
    pal_ = pal;
    update();
}

// ListFrame calls this on each show, hide and resize of the scroll bar, so an unchanged inset
// returns without a repaint.
void Columns::setTrailingInset(int inset) {
    if (inset == trailingInset_) return;
    trailingInset_ = inset;
    update();
}

// The grid is one text line high and spans the widget less the inset: 780 px with a 10 px scroll
// bar gives columns over 770 px, as wide as the rows below. The floor of 0 covers a widget
// narrower than the inset.
RowGrid Columns::grid() const {
    return RowGrid::across(
        QRectF(0, 0, std::max(0, width() - trailingInset_), QFontMetricsF(labelFont()).height()));
}

// One line of text, the margin beneath it and 1 px for the rule that paintEvent draws along the
// bottom edge.
QSize Columns::sizeHint() const {
    return {780, int(std::ceil(QFontMetricsF(labelFont()).height() + bottomMargin + 1))};
}

void Columns::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = labelFont();
    const RowGrid grid = this->grid();
    painter.setFont(font);
    painter.setPen(pal_.faint());
    const QRectF columns[4] = {grid.file, grid.gate, grid.status, grid.time};
    const Qt::Alignment aligns[4] = {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight};
    // Both bounds count: with fewer than four labels the last columns stay blank, and a fifth
    // label has no column and is not drawn.
    for (int i = 0; i < 4 && i < labels_.size(); ++i) {
        painter.drawText(columns[i], int(aligns[i] | Qt::AlignVCenter | Qt::TextSingleLine), labels_[i]);
    }
    // The rule takes the full width rather than the grid's, so it also runs above the scroll bar.
    painter.fillRect(QRectF(0, height() - 1, width(), 1), pal_.hair());
}

// ---- Group header

namespace GroupHeader {

// Title and reason share one line, so the taller font decides. paint takes the same 14 px above
// and 5 px below off its rectangle, and the numbers must change together. Fonts 15 and 17 px high
// give 14 + 17 + 5 = 36.
double height() {
    const double line = std::max(QFontMetricsF(groupTitleFont()).height(),
                                 QFontMetricsF(Font::system(Metrics::footnote)).height());
    return 14 + line + 5;
}

void paint(QPainter& painter, const QRectF& rect, const QString& title, const std::optional<QString>& reason,
           const Palette& pal) {
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF line = rect.adjusted(RowGrid::sideMargin, 14, -RowGrid::sideMargin, -5);
    const QFont titleFont = groupTitleFont();
    const QString upper = title.toUpper();
    const QFontMetricsF titleMetrics(titleFont);
    // Elided after the change to capitals, since capitals are usually wider and the cut has to
    // suit the text that is drawn.
    const QString shownTitle = titleMetrics.elidedText(upper, Qt::ElideRight, line.width());
    painter.setFont(titleFont);
    painter.setPen(pal.meta());
    painter.drawText(line, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), shownTitle);
    if (reason) {
        // The reason starts 8 px after the title as drawn, so the elided form is measured. A title
        // that fills the whole line leaves rest with a width of -8, which is why the elision width
        // below is held at 0 or more.
        const double used = titleMetrics.horizontalAdvance(shownTitle) + 8;
        const QRectF rest = line.adjusted(used, 0, 0, 0);
        const QFont font = Font::system(12);
        painter.setFont(font);
        painter.setPen(pal.faint());
        painter.drawText(
            rest, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine),
            QFontMetricsF(font).elidedText(*reason, Qt::ElideRight, std::max(0.0, rest.width())));
    }
    painter.restore();
}

} // namespace GroupHeader

// ---- Empty board

EmptyBoard::EmptyBoard(const QString& title, const QString& message, const Palette& pal, QWidget* extra,
                       QWidget* parent)
    : QWidget(parent), pal_(pal), title_(new QLabel(title, this)), message_(new QLabel(message, this)),
      layout_(new QVBoxLayout(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    for (QLabel* label : {title_, message_}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignHCenter);
    }
    QFont titleFont = Font::board(12, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    title_->setFont(titleFont);
    message_->setFont(Font::system(Metrics::body));
    message_->setWordWrap(true);
    // Comes after both the font and the text are set, because it measures with them.
    fitMessage();
    layout_->setContentsMargins(0, 0, 0, bottomMargin);
    layout_->setSpacing(8);
    // The layout holds stretch, title, message, stretch, numbered 0 to 3. The two stretches centre
    // the texts, and setExtra relies on this order.
    layout_->addStretch(1);
    layout_->addWidget(title_, 0, Qt::AlignHCenter);
    layout_->addWidget(message_, 0, Qt::AlignHCenter);
    layout_->addStretch(1);
    setAccessibleName(title + QStringLiteral(". ") + message);
    applyPal();
    setExtra(extra);
}

// Has to run again after a change of text or font, since the size is fixed. A text 120.3 px wide
// gets 121 + 2 = 123 px and stays on one line; one wider than messageWidth gets that width and the
// height its wrapped lines need. The 2 px to spare keep rounding from forcing another break or
// clipping the last line.
void EmptyBoard::fitMessage() {
    // A wrapping label only guesses its size in a layout: it is given the lines the text needs.
    const QFontMetricsF metrics(message_->font());
    const int width = std::min(messageWidth, int(std::ceil(metrics.horizontalAdvance(message_->text()))) + 2);
    const QRectF lines = metrics.boundingRect(QRectF(0, 0, width, 1e6),
                                              int(Qt::AlignHCenter | Qt::TextWordWrap), message_->text());
    message_->setFixedSize(width, int(std::ceil(lines.height())) + 2);
}

void EmptyBoard::setTexts(const QString& title, const QString& message) {
    title_->setText(title);
    message_->setText(message);
    fitMessage();
    setAccessibleName(title + QStringLiteral(". ") + message);
}

// Takes the widget over: it becomes a child here and is deleted when another replaces it. Null
// just removes the present one. Passing the same widget again must do nothing, or it would be
// scheduled for deletion while still in use.
void EmptyBoard::setExtra(QWidget* extra) {
    if (extra_ == extra) {
        return;
    }
    if (extra_) {
        // Later: the old one may be the button whose click brought this change.
        extra_->hide();
        extra_->deleteLater();
    }
    extra_ = extra;
    if (extra_) {
        extra_->setParent(this);
        // Index 3 is just before the lower stretch, so the extra sits under the message and is
        // centred with the texts. An old one still waiting for deletion comes after it, hidden and
        // taking no room.
        layout_->insertWidget(3, extra_, 0, Qt::AlignHCenter);
        extra_->show();
    }
}

void EmptyBoard::setPal(const Palette& pal) {
    pal_ = pal;
    applyPal();
}

QString EmptyBoard::title() const {
    return title_->text();
}

QString EmptyBoard::message() const {
    return message_->text();
}

void EmptyBoard::applyPal() {
    setTextColor(title_, pal_.text());
    setTextColor(message_, pal_.meta());
}

// ---- Primary button

namespace {
QFont hintFont() {
    return Font::system(Metrics::caption, QFont::Medium);
}
const QString returnHint = QStringLiteral("\u21B5");
} // namespace

// The title is kept in title_ and not handed to setText, so an ampersand in it makes no mnemonic
// and is drawn as it stands.
PrimaryButton::PrimaryButton(const QString& title, const Palette& pal, bool bindsReturn,
                             std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), title_(title), pal_(pal), bindsReturn_(bindsReturn),
      action_(std::move(action)) {
    setFont(Font::system(Metrics::body, QFont::DemiBold));
    // A click leaves the keyboard focus where it was, for instance in a text field; the keyboard
    // reaches the button through the shortcuts below.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(title);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) {
            action_();
        }
    });
    if (bindsReturn_) {
        // Return is the main key and Enter the one on the keypad, and each needs its own shortcut.
        // Both act in the whole window, so two visible, enabled buttons that bind Return in one
        // window would make the key ambiguous and neither would be clicked.
        for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
            auto* shortcut = new QShortcut(QKeySequence(key), this);
            shortcut->setContext(Qt::WindowShortcut);
            // Going through click gives the key the same path as the mouse, and a disabled button
            // ignores it.
            connect(shortcut, &QShortcut::activated, this, &QAbstractButton::click);
        }
    }
}

void PrimaryButton::setPal(const Palette& pal) {
    pal_ = pal;
    update();
}

QSizeF PrimaryButton::hintSize() const {
    const QFontMetricsF metrics(hintFont());
    return {metrics.horizontalAdvance(returnHint) + 12, metrics.height() + 2};
}

// paintEvent uses the same insets and gaps, so the two must change together. A title of 80 px with
// a hint of 22 px gives 12 + 80 + 8 + 8 + 22 = 130; painted, the title runs from 12 to 92 and the
// hint from 100 to 122, leaving 8 px at the right.
QSize PrimaryButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    double width = 12 + metrics.horizontalAdvance(title_) + 8;
    double height = metrics.height();
    if (bindsReturn_) {
        width += 8 + hintSize().width();
        height = std::max(height, hintSize().height());
    }
    return {int(std::ceil(width)), int(std::ceil(height + 12))};
}

void PrimaryButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF metrics(font());
    const QRectF face = QRectF(rect()).adjusted(12, 6, -8, -6);
    const QRectF title(face.left(), face.top(), metrics.horizontalAdvance(title_), face.height());
    painter.setFont(font());
    painter.setPen(pal_.amber());
    painter.drawText(title, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), title_);
    if (bindsReturn_) {
        const QSizeF size = hintSize();
        const QRectF hint(title.right() + 8, face.center().y() - size.height() / 2, size.width(),
                          size.height());
        QPainterPath path;
        path.addRoundedRect(hint, Metrics::radiusSmall, Metrics::radiusSmall);
        painter.fillPath(path, pal_.hover());
        painter.setFont(hintFont());
        painter.setPen(pal_.meta());
        painter.drawText(hint, Qt::AlignCenter, returnHint);
    }
}

// ---- Search field

SearchField::SearchField(const Palette& pal, QWidget* parent)
    : QWidget(parent), pal_(pal), edit_(new QLineEdit(this)) {
    setFixedSize(fieldWidth, fieldHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    edit_->setFrame(false);
    edit_->setAttribute(Qt::WA_TranslucentBackground);
    edit_->setPlaceholderText(placeholder);
    edit_->setFont(Font::system(13.5));
    edit_->setAccessibleName(QStringLiteral("Search moved files"));
    // A glyph of 14 px puts the text at 10 + 14 + 7 = 31, and the edit ends 10 px before the right
    // edge. paintEvent draws the glyph at 10 with the same side, so both places share these
    // numbers.
    const double glyph = Symbols::side(12);
    const int left = int(std::ceil(10 + glyph + 7));
    edit_->setGeometry(left, 0, fieldWidth - left - 10, fieldHeight);
    // textEdited reports the user's typing but not setText, so a text can be set from outside
    // without coming back as an edit.
    connect(edit_, &QLineEdit::textEdited, this, &SearchField::edited);
    edit_->installEventFilter(this);
    applyPal();
}

// Qt sends ShortcutOverride before the key press. Accepting it claims Escape for the field, so a
// shortcut on that key does not take it, and the key then arrives as KeyPress, where the work is
// done. Acting on both would empty the field and emit escaped in one stroke. Escape with a
// modifier is passed on.
bool SearchField::eventFilter(QObject* watched, QEvent* event) {
    const bool escape = watched == edit_ &&
                        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
                        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
                        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier;
    if (!escape) return QWidget::eventFilter(watched, event);
    event->accept();
    // Escape empties the search first; in an empty field it is the board's, as everywhere else.
    if (event->type() == QEvent::KeyPress) {
        if (!edit_->text().isEmpty()) {
            edit_->clear();
            // clear does not cause textEdited, so the change is announced by hand.
            Q_EMIT edited(QString());
        } else {
            Q_EMIT escaped();
        }
    }
    return true;
}

// Setting an equal text would move the caret to the end and drop the selection, which would
// disturb typing when an edited text is handed back here.
void SearchField::setText(const QString& text) {
    if (edit_->text() != text) {
        edit_->setText(text);
    }
    update();
}

QString SearchField::text() const {
    return edit_->text();
}

void SearchField::setPal(const Palette& pal) {
    pal_ = pal;
    applyPal();
    update();
}

// In the flat form the line edit is hidden and paintEvent draws its text. edit_ still holds the
// text and the rectangle it is drawn in.
void SearchField::setStatic(bool flat) {
    flat_ = flat;
    edit_->setVisible(!flat);
    update();
}

void SearchField::applyPal() {
    QPalette palette = edit_->palette();
    palette.setColor(QPalette::Text, pal_.text());
    palette.setColor(QPalette::PlaceholderText, pal_.faint());
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Highlight, pal_.amberSoft());
    palette.setColor(QPalette::HighlightedText, pal_.text());
    edit_->setPalette(palette);
}

void SearchField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), Metrics::radiusControl, Metrics::radiusControl);
    painter.fillPath(path, pal_.hover());
    const double glyph = Symbols::side(12);
    Symbols::paint(painter, "magnifyingglass", QRectF(10, (height() - glyph) / 2, glyph, glyph),
                   pal_.faint());
    // The size 13.5 is the one given to edit_ in the constructor, so the drawn text matches the
    // live field. A text too long for the field ends in an ellipsis here, as nothing can scroll.
    if (flat_) {
        const QRectF textRect = QRectF(edit_->geometry());
        const QFont font = Font::system(13.5);
        const bool empty = edit_->text().isEmpty();
        painter.setFont(font);
        painter.setPen(empty ? pal_.faint() : pal_.text());
        const QString shown = empty ? placeholder : edit_->text();
        painter.drawText(textRect, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine),
                         QFontMetricsF(font).elidedText(shown, Qt::ElideRight, textRect.width()));
    }
}

// ---- List model

BoardListModel::Group BoardListModel::group(int) const {
    // The defaults for group, spacer and note let a model without such lines leave them out; a
    // spacer that keeps its default is 0 px high.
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

// An empty model has no valid first or last index, so nothing is sent. BoardList also receives
// this signal through rowsChanged, but finds status and progress equal to its records, so new
// colours alone start no motion.
void BoardListModel::repaintAll() {
    if (rowCount() > 0) {
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    }
}

// The delegate paints straight from row, group and note; this serves those who ask by role, such
// as assistive technology. A group titled "Today" with the reason "paused" reads "Today, paused".
// Rows differ by role: the name for display, the full label for accessibility.
QVariant BoardListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    if (role == Qt::AccessibleDescriptionRole) {
        // What a click does, or what the row's own control is set to.
        if (kind(index.row()) != Kind::row) {
            return {};
        }
        const BoardRow r = row(index.row());
        // The action's name comes first; a row that has both does not report its status control
        // here.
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
    // Selection, editing and focus are switched off because the mouse handlers below turn clicks
    // into the rows' own callbacks.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, move events come only while a button is held, and the hover would not
    // follow the pointer.
    setMouseTracking(true);
    // reveal adds pixel distances to the scroll bar's value, which holds only while the bar counts
    // pixels and not items.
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
    // The curve starts fast and slows towards the end; a Bezier easing has to finish at (1, 1).
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    scroll_->setEasingCurve(easeOut);
    connect(scroll_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { verticalScrollBar()->setValue(value.toInt()); });
}

void BoardList::setBoardModel(BoardListModel* model) {
    model_ = model;
    setModel(model);
    // The hover index and the motion records belong to the previous model and mean nothing in the
    // new one.
    hover_ = QPersistentModelIndex();
    forgetMotion();
    connect(model, &QAbstractItemModel::dataChanged, this, &BoardList::rowsChanged);
    connect(model, &QAbstractItemModel::modelReset, this, &BoardList::forgetMotion);
    connect(model, &QAbstractItemModel::rowsInserted, this, &BoardList::forgetMotion);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &BoardList::forgetMotion);
}

// seen_, flips_ and bars_ are keyed by row number. After a reset, an insertion or a removal,
// number 5 may be another row, and one row's status would turn into another's. Everything is
// dropped, and rows are recorded afresh when next painted. hover_ is a persistent index and
// follows its row through insertions by itself.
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
const QString flapPool = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
} // namespace

// Compares each changed row with its entry in seen_, starts a turn if the status differs and a bar
// if the progress moved, then stores the new values. With reduced motion nothing is started.
void BoardList::rowsChanged(const QModelIndex& from, const QModelIndex& to) {
    // Only a row the list has drawn can turn over; a repaint of every row changes no word.
    if (reduceMotion_ || !from.isValid() || !to.isValid()) {
        return;
    }
    for (int i = from.row(); i <= to.row(); ++i) {
        const auto seen = seen_.find(i);
        if (seen == seen_.end() || model_->kind(i) != BoardListModel::Kind::row) {
            continue;
        }
        const BoardRow row = model_->row(i);
        if (seen->second.status != row.status) {
            const QString shown = RowPainter::statusCells(seen->second.status);
            const QString target = RowPainter::statusCells(row.status);
            // step walks cells, target and flipping with one index, so a turn is started only
            // between texts of equal length.
            if (shown.size() == target.size()) {
                // If the row is already turning, this starts it over from the previous status in
                // full, not from its half-turned letters.
                flips_[i] = Turn{shown, target, std::vector<bool>(std::size_t(target.size()), false), 0};
            }
        }
        if (row.progress && seen->second.progress && *row.progress != *seen->second.progress) {
            const auto running = bars_.find(i);
            // A bar still on its way sets out again from the width it shows now, so it does not
            // jump. One going from 0.2 to 0.6 that is sent to 0.8 half-way continues from 0.4.
            const double start = running != bars_.end()
                                     ? rowState(i, row).shownProgress.value_or(*seen->second.progress)
                                     : *seen->second.progress;
            // All bars share one clock, started by the first of them; each keeps the reading at
            // which it began.
            if (!clock_.isValid()) {
                clock_.start();
            }
            bars_[i] = Bar{start, *row.progress, clock_.elapsed()};
        }
        // Stored even when no motion was started, so the next change is compared with the latest
        // values.
        seen->second = {row.status, row.progress};
    }
    if (isAnimating()) {
        if (!motion_) {
            motion_ = new QTimer(this);
            motion_->setTimerType(Qt::PreciseTimer);
            motion_->setInterval(flipStepMs);
            connect(motion_, &QTimer::timeout, this, &BoardList::step);
        }
        // The first step is taken at once, so the coming repaint already shows turning letters
        // instead of waiting 42 ms. A timer that is already running picks up new entries at its
        // next tick.
        if (!motion_->isActive()) {
            step();
            motion_->start();
        }
    }
}

// Advances all turns and bars by one tick and stops the timer when none are left. Cell j settles
// at step j + 3, so letters come to rest from left to right. With four cells the first settles at
// step 3 and the last at step 6; step 7 exceeds 4 + 3 - 1 and ends the turn, about 7 * 42 = 294 ms
// after it began.
void BoardList::step() {
    for (auto it = flips_.begin(); it != flips_.end();) {
        Turn& turn = it->second;
        const int n = int(turn.target.size());
        if (turn.step > n + restingSteps - 1) {
            // The turn is gone by the time this repaint runs, so the row is then drawn from its
            // own content.
            update(model_->index(it->first));
            it = flips_.erase(it);
            continue;
        }
        for (int j = 0; j < n; ++j) {
            const auto cell = std::size_t(j);
            // A cell that is blank and stays blank is settled at once, so padding does not
            // flicker. A letter that becomes blank does turn: the pool has no blank, so the cell
            // keeps turning until its step comes.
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
        update(model_->index(it->first));
        // update only queues a repaint, so a bar erased here is next painted with no
        // shownProgress. For a bar that started the timer, the sixth tick, at about 252 ms, is the
        // first past 250.
        it = now - it->second.startMs >= barMs ? bars_.erase(it) : std::next(it);
    }
    if (!isAnimating() && motion_) {
        motion_->stop();
    }
}

// The delegate calls this while painting, and rowsChanged calls it to learn where a moving bar
// stands. It also enters the row in seen_, so it is more than a query.
RowPainter::State BoardList::rowState(int row, const BoardRow& content) {
    RowPainter::State state;
    state.hover = hover_.isValid() && hover_.row() == row;
    // An existing entry is left alone. If painting overwrote it, a repaint that came before
    // dataChanged would hide the change from rowsChanged, and nothing would move.
    seen_.try_emplace(row, Seen{content.status, content.progress});
    if (const auto flip = flips_.find(row); flip != flips_.end()) {
        state.flap = RowPainter::Flap{flip->second.cells, flip->second.flipping};
    }
    if (const auto bar = bars_.find(row); bar != bars_.end() && clock_.isValid()) {
        // Linear in time: 100 ms into 250 gives t = 0.4, so a bar from 0.2 to 0.7 stands at 0.4.
        // The clamp holds a late paint at the end value.
        const double t = std::clamp(double(clock_.elapsed() - bar->second.startMs) / barMs, 0.0, 1.0);
        state.shownProgress = bar->second.from + (bar->second.to - bar->second.from) * t;
    }
    return state;
}

void BoardList::setStatic(bool flat) {
    flat_ = flat;
    setVerticalScrollBarPolicy(flat ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    updateGeometry();
}

// In the static form the list asks for the height of all its rows together, since it has no scroll
// bar. Notes wrap to the viewport's present width, so the sum holds for that width.
QSize BoardList::sizeHint() const {
    if (!flat_ || model_ == nullptr) {
        return QListView::sizeHint();
    }
    int height = 0;
    for (int i = 0; i < model_->rowCount(); ++i) {
        height += sizeHintForRow(i);
    }
    return {780, height};
}

// Scrolls by the least distance that brings the item into view. In a viewport from 0 to 399, an
// item from 430 to 481 adds 481 - 399 = 82 to the bar, and one whose top is at -20 takes 20 off.
// visualRect already reflects the present scroll position, so the sum starts from the bar's value,
// even in the middle of an earlier animation.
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
    const int to =
        item.top() < view.top() ? from + item.top() - view.top() : from + item.bottom() - view.bottom();
    scroll_->stop();
    scroll_->setStartValue(from);
    scroll_->setEndValue(std::clamp(to, bar->minimum(), bar->maximum()));
    scroll_->start();
}

// Moving the time to the end sends the final value to the scroll bar and ends the animation, so
// the list stands at its target on return.
void BoardList::finishScrolling() {
    if (scroll_->state() == QAbstractAnimation::Running) {
        scroll_->setCurrentTime(scroll_->duration());
    }
}

std::optional<int> BoardList::hoveredRow() const {
    if (!hover_.isValid()) {
        return std::nullopt;
    }
    return hover_.row();
}

// Group titles, notes and spacers count as no hover. The comparison ends most pointer moves here,
// as a move within the same row needs no repaint.
void BoardList::setHover(const QModelIndex& index) {
    QModelIndex next = index;
    if (next.isValid() && model_->kind(next.row()) != BoardListModel::Kind::row) {
        next = QModelIndex();
    }
    if (QModelIndex(hover_) == next) {
        return;
    }
    const QModelIndex previous = hover_;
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

// Acts as a press and release at one point, without mouse events. The hover is set first because
// targetAt passes it to the hit test.
void BoardList::clickAt(const QPoint& point, Qt::KeyboardModifiers modifiers) {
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
    // The persistent index keeps a press tied to its row if others are inserted before the button
    // is released.
    return Target{QPersistentModelIndex(index), part};
}

void BoardList::activate(const QPoint& point, Qt::KeyboardModifiers modifiers) {
    const std::optional<Target> target = targetAt(point);
    if (!target) {
        return;
    }
    const QModelIndex index = target->index;
    // The row is held in a local, so a callback that changes or resets the model does not destroy
    // the function that is running. Each callback may be unset and is tested before the call.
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
        // The row fills a new menu at each opening. exec returns only when the menu has closed, so
        // the menu can live on the stack.
        if (row.statusControl && row.statusControl->menu) {
            QMenu menu(this);
            row.statusControl->menu(menu);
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

// Neither this nor the press and release handlers call the base class, so the view does no
// selecting or dragging of its own.
void BoardList::mouseMoveEvent(QMouseEvent* event) {
    setHover(indexAt(event->position().toPoint()));
}

void BoardList::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        // The hover has to be current before targetAt, which asks the hit test with it.
        setHover(indexAt(at));
        pressed_ = targetAt(at);
    }
    event->accept();
}

void BoardList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        // The stored press is cleared before anything runs, so none is left over while a callback
        // or its menu is open. Only a release on the same row and the same part counts: pressing
        // the check box and letting go over the name does nothing.
        const std::optional<Target> pressed = std::exchange(pressed_, std::nullopt);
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
    // indexAt expects viewport coordinates, so the global position is mapped back first.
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
    // The row may have added nothing, and an empty menu is not opened.
    if (!menu.isEmpty()) {
        menu.exec(event->globalPos());
    }
}

// The check box is tried first, then the name, then the gate's second line, and the first match
// decides. Where nothing matches or the text is empty, a tip still on screen is hidden. Returning
// true keeps the base class from handling the event as well.
bool BoardList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip && model_ != nullptr) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        QString tip;
        if (index.isValid() && model_->kind(index.row()) == BoardListModel::Kind::row) {
            const BoardRow row = model_->row(index.row());
            const QRectF rect(visualRect(index));
            const bool hover = QModelIndex(hover_) == index;
            if (RowPainter::hit(rect, row, hover, help->pos()) == RowPart::check) {
                tip = row.checkToolTip();
            } else if (RowPainter::nameRect(rect, row).contains(help->pos())) {
                tip = ShownText::toolTip(row.name);
            } else if (RowPainter::gateSubRect(rect).contains(help->pos())) {
                tip = ShownText::toolTip(row.gateSub);
            }
        }
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, viewport());
        }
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

// The rectangle is 1e6 px high so that the text is bounded by its width alone. Two lines of 16 px
// give 14 + 32 + 10 = 56. A list narrower than the two side insets still gets a text width of 1
// and not a negative one.
double BoardListDelegate::noteHeight(const QString& text, double width) {
    const QFontMetricsF metrics(noteFont());
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, std::max(1.0, width - 2 * noteSide), 1e6),
                                               int(Qt::AlignLeft | Qt::TextWordWrap), text);
    return noteTop + bounds.height() + noteBottom;
}

// Heights are rounded up to whole pixels so that no fraction is cut off: 35.2 becomes 36. The
// width is the viewport's, which excludes the scroll bar, and is at least 1 before the first
// layout.
QSize BoardListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const BoardListModel* model = list_->boardModel();
    const int width = std::max(1, list_->viewport()->width());
    switch (model->kind(index.row())) {
    case BoardListModel::Kind::row:
        return {width, int(std::ceil(RowPainter::height()))};
    case BoardListModel::Kind::group:
        return {width, int(std::ceil(GroupHeader::height()))};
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
        // Asking for the state also enters the row in seen_, which is what lets a later change
        // animate.
        RowPainter::paint(*painter, rect, row, list_->rowState(index.row(), row));
        break;
    }
    case BoardListModel::Kind::group: {
        const BoardListModel::Group group = model->group(index.row());
        GroupHeader::paint(*painter, rect, group.title, group.reason, model->pal());
        break;
    }
    case BoardListModel::Kind::note: {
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
    // Without a title there is no page for the empty board, and the list fills the frame. The
    // methods below test stack_ and empty_ before using them.
    if (!emptyTitle) {
        layout->addWidget(list_, 1);
        return;
    }
    empty_ = new EmptyBoard(*emptyTitle, {}, pal, nullptr, this);
    stack_ = new QStackedLayout;
    stack_->addWidget(list_);
    stack_->addWidget(empty_);
    layout->addLayout(stack_, 1);
}

bool ListFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->verticalScrollBar() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide || event->type() == QEvent::Resize)) {
        QScrollBar* bar = list_->verticalScrollBar();
        // isVisibleTo answers as if the list itself were on screen, so the inset stays right while
        // the list is hidden behind the empty page or the window is not yet open.
        columns_->setTrailingInset(bar->isVisibleTo(list_) ? bar->width() : 0);
    }
    return QWidget::eventFilter(watched, event);
}

bool ListFrame::showsEmpty() const {
    return stack_ != nullptr && stack_->currentWidget() == empty_;
}

// Does nothing in a frame built without an empty title, which goes on showing its list.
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
    // items() is used without a test, so it has to return an object by the time a palette is set.
    items()->setPal(pal);
}

void ListFrame::setStatic(bool flat) {
    list_->setStatic(flat);
    updateGeometry();
}

// Counts only the page being shown; the stacked layout would ask for room for the larger of its
// two pages.
QSize ListFrame::sizeHint() const {
    const QWidget* body = showsEmpty() ? static_cast<const QWidget*>(empty_) : list_;
    return {780, columns_->sizeHint().height() + body->sizeHint().height()};
}

} // namespace lumaro
