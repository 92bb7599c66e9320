/*
 * Draws and lays out the board's small pieces: column labels, group headers, the empty board, a
 * button with an optional key hint, and the search field. Size hints and painting are computed
 * separately from the same fonts and margins, so a number changed in one has to change in its
 * partner. Each widget holds its palette, and setPal replaces it and then repaints or recolours.
 * The empty board and the search field leave their text to child widgets, except that a static
 * search field paints its own.
 */
#include "LumaroUI/Board/BoardParts.h"

#include "LumaroUI/Look/Font.h"
#include "LumaroUI/Look/Metrics.h"
#include "LumaroUI/Look/ShownText.h"
#include "LumaroUI/Look/Symbols.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace lumaro {

namespace {

// Shared by grid(), sizeHint() and paintEvent() of Columns, so the measured height is the height
// of the text drawn.
QFont labelFont() {
    QFont font = Font::board(Metrics::caption, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.7);
    return font;
}

QFont groupTitleFont() {
    QFont font = Font::board(Metrics::caption, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    return font;
}

// Starts from the widget's own palette, so roles other than the two text ones keep their colours.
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
    // Without this QLabel guesses the format, and text that looks like markup would be rendered
    // instead of shown literally.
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

void Columns::setTrailingInset(int inset) {
    if (inset == trailingInset_) return;
    trailingInset_ = inset;
    update();
}

RowGrid Columns::grid() const {
    // The inset narrows the columns from the right: 780 wide with an inset of 15 lays them out
    // across 765. An inset wider than the widget gives zero width, not a negative one. The
    // rectangle starts at the top, which leaves the bottom margin and the rule below the labels.
    return RowGrid::across(
        QRectF(0, 0, std::max(0, width() - trailingInset_), QFontMetricsF(labelFont()).height()));
}

QSize Columns::sizeHint() const {
    // The extra 1 is the rule along the bottom edge. The vertical policy is Fixed, so this height
    // is binding, while the width is only a preference.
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
    // Fewer than four labels leave the last columns blank, and labels past the fourth are not
    // drawn.
    for (int i = 0; i < 4 && i < labels_.size(); ++i) {
        painter.drawText(columns[i], int(aligns[i] | Qt::AlignVCenter | Qt::TextSingleLine), labels_[i]);
    }
    // The rule spans the whole widget and ignores the trailing inset that narrows the columns.
    painter.fillRect(QRectF(0, height() - 1, width(), 1), pal_.hair());
}

// ---- Group header

namespace GroupHeader {

double height() {
    const double line = std::max(QFontMetricsF(groupTitleFont()).height(),
                                 QFontMetricsF(Font::system(Metrics::footnote)).height());
    return 14 + line + 5;
}

void paint(QPainter& painter, const QRectF& rect, const QString& title, const std::optional<QString>& reason,
           const Palette& pal) {
    // The painter belongs to the caller, so its font, pen and hints are put back by restore() at
    // the end.
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF line = rect.adjusted(RowGrid::sideMargin, 14, -RowGrid::sideMargin, -5);
    const QFont titleFont = groupTitleFont();
    const QString upper = title.toUpper();
    const QFontMetricsF titleMetrics(titleFont);
    // The title has first claim on the line and the reason gets what is left.
    const QString shownTitle = titleMetrics.elidedText(upper, Qt::ElideRight, line.width());
    painter.setFont(titleFont);
    painter.setPen(pal.meta());
    painter.drawText(line, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), shownTitle);
    if (reason) {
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
    // Comes after the font is set, because the measurement reads the label's current font.
    fitMessage();
    layout_->setContentsMargins(0, 0, 0, bottomMargin);
    layout_->setSpacing(8);
    // Equal stretches above and below centre the texts in the space over the bottom margin.
    layout_->addStretch(1);
    layout_->addWidget(title_, 0, Qt::AlignHCenter);
    layout_->addWidget(message_, 0, Qt::AlignHCenter);
    layout_->addStretch(1);
    setAccessibleName(title + QStringLiteral(". ") + message);
    applyPal();
    setExtra(extra);
}

void EmptyBoard::fitMessage() {
    // A wrapping label only guesses its size in a layout: it is given the lines the text needs.
    const QFontMetricsF metrics(message_->font());
    // A short message gets its own width, a long one wraps at messageWidth. An advance of 200.3
    // becomes 201 + 2 = 203, the spare 2 keeping rounding from forcing a wrap. The height of 1e6
    // below is only a bound that leaves room for the wrapped lines.
    const int width = std::min(messageWidth, int(std::ceil(metrics.horizontalAdvance(message_->text()))) + 2);
    const QRectF lines = metrics.boundingRect(QRectF(0, 0, width, 1e6),
                                              int(Qt::AlignHCenter | Qt::TextWordWrap), message_->text());
    message_->setFixedSize(width, int(std::ceil(lines.height())) + 2);
}

void EmptyBoard::setTexts(const QString& title, const QString& message) {
    title_->setText(title);
    message_->setText(message);
    // The label's size is fixed, so new text has to be measured again or it would keep the old
    // text's box.
    fitMessage();
    setAccessibleName(title + QStringLiteral(". ") + message);
}

// Takes ownership of the widget by making it a child; null just removes the current one. Passing
// the current widget again must do nothing, since it would otherwise be scheduled for deletion
// while still in use.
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
        // Index 3 follows the top stretch, title and message, so the widget lands before the
        // closing stretch. An old one awaiting deletion is hidden and takes no space.
        layout_->insertWidget(3, extra_, 0, Qt::AlignHCenter);
        // A widget given a new parent stays hidden until it is shown.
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

PrimaryButton::PrimaryButton(const QString& title, const Palette& pal, bool bindsReturn,
                             std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), title_(title), pal_(pal), bindsReturn_(bindsReturn),
      action_(std::move(action)) {
    setFont(Font::system(Metrics::body, QFont::DemiBold));
    // A click leaves the keyboard focus where it was, for instance in a text field.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(title);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) {
            action_();
        }
    });
    if (bindsReturn_) {
        // Qt treats Return and the keypad's Enter as different keys. The window context lets them
        // work although the button never takes focus, and click() sends them down the same path as
        // the mouse. Two such buttons active in one window would make the key ambiguous, and
        // activated would not be emitted.
        for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
            auto* shortcut = new QShortcut(QKeySequence(key), this);
            shortcut->setContext(Qt::WindowShortcut);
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

QSize PrimaryButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Mirrors paintEvent(): 12 left, 8 right, and 8 between title and hint. A title of 80 with a
    // hint of 24 gives 12 + 80 + 8 + 8 + 24 = 132.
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
        // Placed from the title's measured end and centred on the face, so a button wider than its
        // hint leaves the spare room at the right.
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
    const double glyph = Symbols::side(12);
    const int left = int(std::ceil(10 + glyph + 7));
    // The text starts past the magnifier and its gaps; a glyph of 14.2 gives 31.2, rounded up to
    // 32. The field's size is fixed, so this is set only once.
    edit_->setGeometry(left, 0, fieldWidth - left - 10, fieldHeight);
    // textEdited reports only the user's typing, so setText() does not echo back through edited.
    connect(edit_, &QLineEdit::textEdited, this, &SearchField::edited);
    edit_->installEventFilter(this);
    applyPal();
}

bool SearchField::eventFilter(QObject* watched, QEvent* event) {
    // The event type is tested before the casts, as only these key events can be read as
    // QKeyEvent. Escape with a modifier passes through.
    const bool escape = watched == edit_ &&
                        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
                        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
                        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier;
    if (!escape) return QWidget::eventFilter(watched, event);
    // Accepting the ShortcutOverride keeps a shortcut on Escape from taking the key, which then
    // arrives as a KeyPress. Only that second event acts, so one press does one thing.
    event->accept();
    // Escape empties the search first; in an empty field it is the board's, as everywhere else.
    if (event->type() == QEvent::KeyPress) {
        if (!edit_->text().isEmpty()) {
            edit_->clear();
            // clear() does not emit textEdited, so the change is announced here.
            Q_EMIT edited(QString());
        } else {
            Q_EMIT escaped();
        }
    }
    return true;
}

void SearchField::setText(const QString& text) {
    // Setting the same text again would move the cursor to the end and drop the selection while
    // the user types.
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

void SearchField::setStatic(bool flat) {
    flat_ = flat;
    // The hidden editor still holds the text and its geometry, which paintEvent() uses to draw in
    // its place.
    edit_->setVisible(!flat);
    update();
}

void SearchField::applyPal() {
    QPalette palette = edit_->palette();
    palette.setColor(QPalette::Text, pal_.text());
    palette.setColor(QPalette::PlaceholderText, pal_.faint());
    // Lets the rounded background painted by the field show through the editor.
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

} // namespace lumaro
