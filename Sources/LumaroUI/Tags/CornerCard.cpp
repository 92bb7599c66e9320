/*
 * Holds what the corner cards share: a translucent widget made of the card's rectangle plus a
 * margin for its shadow. Derived classes supply the content size and the placing of children, and
 * both sizing and painting here build on that content size.
 */
#include "LumaroUI/Tags/CornerCard.h"

#include "LumaroUI/Look/FlapText.h"
#include "LumaroUI/Look/Metrics.h"
#include "LumaroUI/Tags/ShadowRoom.h"

#include <QPainter>

namespace lumaro {

// Does not lay out: relayout() is still pure virtual here, so a derived constructor has to start
// it once its own members exist.
CornerCard::CornerCard(const Word& word, const Card::Shape& shape, const Appearance& appearance,
                       QWidget* parent)
    : QWidget(parent), shape_(shape), appearance_(appearance) {
    setAttribute(Qt::WA_TranslucentBackground);
    word_ = new FlapText(word.text,
                         {word.cells, Metrics::caption, pal().amber(), FlapText::Alignment::leading}, this);
    word_->setReduceMotion(appearance_.reduceMotion);
}

void CornerCard::setAppearance(const Appearance& appearance) {
    appearance_ = appearance;
    word_->setColor(pal().amber());
    word_->setReduceMotion(appearance_.reduceMotion);
    update();
}

void CornerCard::setShadow(bool shadow) {
    shadow_ = shadow;
    // The margin changes with the shadow, which shifts the card and its children inside the
    // widget.
    relayout();
}

QMargins CornerCard::outset() const {
    return shadowRoom(shape_, shadow_);
}

QSize CornerCard::sizeHint() const {
    const QMargins room = outset();
    return contentSize() + QSize(room.left() + room.right(), room.top() + room.bottom());
}

QRectF CornerCard::paintCard(QPainter& painter) const {
    const QMargins room = outset();
    const QRectF card(QPointF(room.left(), room.top()), QSizeF(contentSize()));
    Card::paint(painter, {card, shape_, &pal(), appearance_.scheme, shadow_});
    painter.setRenderHint(QPainter::TextAntialiasing);
    return card;
}

void CornerCard::resizeEvent(QResizeEvent*) {
    relayout();
}

} // namespace lumaro
