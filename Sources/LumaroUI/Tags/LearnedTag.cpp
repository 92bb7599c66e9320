/*
 * Shows one line of text beside a word on a card that grows with the text up to a maximum width.
 * Setting the text cleans it, then the relayout places the word and stores the cut version that
 * painting draws.
 */
#include "LumaroUI/Tags/LearnedTag.h"

#include "LumaroUI/Look/FlapText.h"
#include "LumaroUI/Look/Font.h"
#include "LumaroUI/Look/Metrics.h"
#include "LumaroUI/Look/ShownText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace lumaro {

namespace {

constexpr int padX = 14;
constexpr int padY = 10;
constexpr int gap = 10;

QFont textFont() {
    return Font::system(Metrics::body, QFont::Medium);
}

} // namespace

LearnedTag::LearnedTag(const QString& text, const Appearance& appearance, QWidget* parent)
    : CornerCard({QStringLiteral("LEARNED"), 7}, Card::banner, appearance, parent) {
    setText(text);
}

void LearnedTag::setText(const QString& text) {
    text_ = ShownText::name(text);
    // Reads out the whole text, even where the card shows it cut.
    setAccessibleName(FlapText::capitalised(QStringLiteral("LEARNED")) + QStringLiteral(", ") + text_);
    relayout();
}

QSize LearnedTag::contentSize() const {
    const QFontMetricsF metrics(textFont());
    const QSize wordSize = word()->sizeHint();
    // A 70 pixel word and a text 120.2 wide give 14 + 70 + 10 + 121 + 14 = 229; a sum above 360 is
    // held to 360.
    const int natural =
        padX + wordSize.width() + gap + int(std::ceil(metrics.horizontalAdvance(text_))) + padX;
    const int height = padY + std::max(wordSize.height(), int(std::ceil(metrics.height()))) + padY;
    return {std::min(natural, maximumWidth), height};
}

void LearnedTag::relayout() {
    const QSize content = contentSize();
    const QMargins room = outset();
    const QSize wordSize = word()->sizeHint();
    word()->setGeometry(room.left() + padX, room.top() + (content.height() - wordSize.height()) / 2,
                        wordSize.width(), wordSize.height());
    // Undoes the sum in contentSize(): 229 leaves 121, so a text that fits is not cut, while a
    // card held to 360 leaves 252.
    const double textRoom = content.width() - 2 * padX - wordSize.width() - gap;
    shown_ = QFontMetricsF(textFont()).elidedText(text_, Qt::ElideMiddle, textRoom);
    updateGeometry();
    update();
}

void LearnedTag::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF capsule = paintCard(painter);
    painter.setFont(textFont());
    painter.setPen(pal().text());
    const double left = word()->geometry().right() + 1 + gap;
    painter.drawText(QRectF(left, capsule.top(), capsule.right() - padX - left, capsule.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, shown_);
}

} // namespace lumaro
