#include "LumaroUI/Tags/LearnedTag.h"

#include "LumaroUI/Look/Card.h"
#include "LumaroUI/Look/FlapText.h"
#include "LumaroUI/Look/Font.h"
#include "LumaroUI/Look/Metrics.h"
#include "LumaroUI/Look/Palette.h"
#include "LumaroUI/Look/ShownText.h"
#include "LumaroUI/Tags/ShadowRoom.h"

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
    : QWidget(parent), appearance_(appearance) {
    setAttribute(Qt::WA_TranslucentBackground);
    word_ = new FlapText(
        QStringLiteral("LEARNED"),
        {7, Metrics::caption, Palette::of(appearance_.scheme).amber(), FlapText::Alignment::leading}, this);
    word_->setReduceMotion(appearance_.reduceMotion);
    setText(text);
}

void LearnedTag::setText(const QString& text) {
    text_ = ShownText::name(text);
    setAccessibleName(FlapText::capitalised(QStringLiteral("LEARNED")) + QStringLiteral(", ") + text_);
    relayout();
}

void LearnedTag::setAppearance(const Appearance& appearance) {
    appearance_ = appearance;
    word_->setColor(Palette::of(appearance_.scheme).amber());
    word_->setReduceMotion(appearance_.reduceMotion);
    update();
}

void LearnedTag::setShadow(bool shadow) {
    shadow_ = shadow;
    updateGeometry();
    relayout();
}

QMargins LearnedTag::outset() const {
    return shadowRoom(Card::banner, shadow_);
}

QSize LearnedTag::contentSize() const {
    const QFontMetricsF metrics(textFont());
    const QSize word = word_->sizeHint();
    const int natural = padX + word.width() + gap + int(std::ceil(metrics.horizontalAdvance(text_))) + padX;
    const int height = padY + std::max(word.height(), int(std::ceil(metrics.height()))) + padY;
    return {std::min(natural, maximumWidth), height};
}

QSize LearnedTag::sizeHint() const {
    const QMargins room = outset();
    return contentSize() + QSize(room.left() + room.right(), room.top() + room.bottom());
}

void LearnedTag::relayout() {
    const QSize content = contentSize();
    const QMargins room = outset();
    const QSize word = word_->sizeHint();
    word_->setGeometry(room.left() + padX, room.top() + (content.height() - word.height()) / 2, word.width(),
                       word.height());
    const double textRoom = content.width() - 2 * padX - word.width() - gap;
    shown_ = QFontMetricsF(textFont()).elidedText(text_, Qt::ElideMiddle, textRoom);
    updateGeometry();
    update();
}

void LearnedTag::resizeEvent(QResizeEvent*) {
    relayout();
}

void LearnedTag::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Palette& pal = Palette::of(appearance_.scheme);
    const QMargins room = outset();
    const QRectF capsule(QPointF(room.left(), room.top()), QSizeF(contentSize()));
    Card::paint(painter, {capsule, Card::banner, &pal, appearance_.scheme, shadow_});
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(textFont());
    painter.setPen(pal.text());
    const double left = word_->geometry().right() + 1 + gap;
    painter.drawText(QRectF(left, capsule.top(), capsule.right() - padX - left, capsule.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, shown_);
}

} // namespace lumaro
