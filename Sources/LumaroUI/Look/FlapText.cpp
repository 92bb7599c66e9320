/*
 * Shows a word in equal cells that turn through random characters when it changes. setText hands
 * the new word to flap, which takes the first step at once and lets the timer drive advance for
 * the others, until rest puts the target in place. The cells on screen (shown_), the word they are
 * heading for (target_) and the step counter are shared by these methods, and painting only reads
 * them. A step of -1 means nothing is turning.
 */
#include "LumaroUI/Look/FlapText.h"

#include "LumaroUI/Look/Font.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace lumaro {

FlapText::FlapText(const QString& text, const Style& style, QWidget* parent)
    : QWidget(parent), text_(text.toUpper()), style_(style), random_(QRandomGenerator::global()) {
    // A first word longer than the style's width widens the row for good, so shorter words later
    // are padded to the same count and can turn.
    style_.width = std::max<int>(style_.width, int(text_.size()));
    shown_ = padded(text_);
    flipping_.assign(shown_.size(), false);
    QFont font = Font::board(style_.size, QFont::DemiBold);
    // The station boards' tracking: each character carries it in its cell, which keeps its width.
    font.setLetterSpacing(QFont::AbsoluteSpacing, style_.size * 0.06);
    setFont(font);
    setAccessibleName(capitalised(text_));
    setAttribute(Qt::WA_TranslucentBackground);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(stepMs);
    connect(&timer_, &QTimer::timeout, this, &FlapText::advance);
}

void FlapText::setText(const QString& text) {
    const QString upper = text.toUpper();
    if (upper == text_) {
        return;
    }
    text_ = upper;
    setAccessibleName(capitalised(text_));
    flap(text_);
}

void FlapText::setColor(const QColor& color) {
    style_.color = color;
    update();
}

void FlapText::setRandomSource(QRandomGenerator* random) {
    random_ = random ? random : QRandomGenerator::global();
}

QString FlapText::shown() const {
    QString result;
    for (QChar c : shown_) {
        result.append(c);
    }
    return result;
}

std::vector<QChar> FlapText::padded(const QString& text) const {
    std::vector<QChar> cells(text.begin(), text.end());
    const std::size_t width = std::size_t(std::max(style_.width, 0));
    if (cells.size() < width) {
        const std::size_t pad = width - cells.size();
        // Trailing words get their blanks in front, leading words behind; a text longer than the
        // width is kept whole and gets more cells.
        const auto at = style_.alignment == Alignment::leading ? cells.end() : cells.begin();
        cells.insert(at, pad, QChar(u' '));
    }
    return cells;
}

void FlapText::flap(const QString& target) {
    target_ = padded(target);
    timer_.stop();
    step_ = -1;
    // Cells turn one for one, so a different count shows the new word at once. reduceMotion_ is
    // read only here: switching it on does not stop a turn already under way.
    if (reduceMotion_ || shown_.size() != target_.size()) {
        // Noted before rest, which makes both sizes equal; the size hint follows the cell count,
        // so the layout has to be told.
        const bool resized = shown_.size() != target_.size();
        rest();
        if (resized) {
            updateGeometry();
        }
        return;
    }
    step_ = 0;
    turn();
    timer_.start();
}

void FlapText::turn() {
    const int n = int(target_.size());
    std::vector<bool> flipping(target_.size(), false);
    for (int j = 0; j < n; ++j) {
        const auto cell = std::size_t(j);
        // Cells blank before and after stay blank, so the padding never flickers.
        if (step_ >= j + restingSteps || (target_[cell] == u' ' && shown_[cell] == u' ')) {
            shown_[cell] = target_[cell];
        } else {
            shown_[cell] = pool[random_->bounded(int(pool.size()))];
            flipping[cell] = true;
        }
    }
    flipping_ = std::move(flipping);
    ++step_;
    update();
}

void FlapText::advance() {
    if (step_ < 0) {
        return;
    }
    // For four cells step 6 is the last to turn; the call after it finds step_ at 7 and comes to
    // rest.
    if (step_ <= int(target_.size()) + restingSteps - 1) {
        turn();
        return;
    }
    rest();
}

void FlapText::rest() {
    timer_.stop();
    step_ = -1;
    shown_ = target_;
    flipping_.assign(shown_.size(), false);
    update();
}

// target_ is empty until the first flap or show, so it must be filled before rest copies it over
// shown_. This also clears random letters left by a turn that hiding cut short.
void FlapText::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Coming on screen shows the word at once; only a change while visible turns the cells.
    target_ = padded(text_);
    rest();
}

void FlapText::hideEvent(QHideEvent* event) {
    timer_.stop();
    step_ = -1;
    QWidget::hideEvent(event);
}

double FlapText::wordWidth() const {
    const double row = cellWidth() * double(shown_.size());
    if (style_.alignment == Alignment::leading) return row;
    const auto blank = [this](std::size_t j) {
        // A cell counts as blank only if no letter is shown or coming, so the width already covers
        // a longer word on its way in. The size check covers the time before target_ is filled.
        return shown_[j] == u' ' && (j >= target_.size() || target_[j] == u' ');
    };
    std::size_t first = 0;
    while (first < shown_.size() && blank(first))
        ++first;
    if (first == shown_.size()) return 0;
    // The letter sits centred in its cell: its own advance in this font says where it starts.
    const QChar letter = shown_[first] == u' ' ? target_[first] : shown_[first];
    const double advance = std::min(cellWidth(), QFontMetricsF(font()).horizontalAdvance(letter));
    // Two letters in 6.2-wide cells, the first 6 wide, take 12.4 less the 0.1 free at its left:
    // 12.3.
    return cellWidth() * double(shown_.size() - first) - (cellWidth() - advance) / 2;
}

QSize FlapText::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {int(std::ceil(cellWidth() * double(shown_.size()))), int(std::ceil(metrics.height()))};
}

void FlapText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(style_.color);
    painter.setFont(font());
    const double cell = cellWidth();
    const double rowWidth = cell * double(shown_.size());
    const double left = style_.alignment == Alignment::leading ? 0.0 : double(width()) - rowWidth;
    const QFontMetricsF metrics(font());
    const double top = (double(height()) - metrics.height()) / 2;
    for (std::size_t j = 0; j < shown_.size(); ++j) {
        const QRectF box(left + cell * double(j), top, cell, metrics.height());
        // Saved and restored for each cell, or one flap's squash would carry over to the cells
        // after it.
        painter.save();
        if (j < flipping_.size() && flipping_[j]) {
            // A turning flap is seen edge-on: squashed about its middle, never narrowed.
            painter.translate(box.center());
            painter.scale(1, 0.55);
            painter.translate(-box.center());
        }
        painter.drawText(box, Qt::AlignCenter, QString(shown_[j]));
        painter.restore();
    }
}

QString FlapText::capitalised(const QString& text) {
    QString result = text.toLower();
    bool startOfWord = true;
    for (QChar& c : result) {
        if (c.isSpace()) {
            startOfWord = true;
        } else if (startOfWord) {
            // Only the first character of a word is raised, even if it is a digit: "4K" reads
            // "4k".
            c = c.toUpper();
            startOfWord = false;
        }
    }
    return result;
}

} // namespace lumaro
