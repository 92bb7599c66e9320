/*
 * Lays out and paints a card asking whether a route may run on its own, and hands either answer to
 * the model. The stored route is the source of the header, the question and the accessible name,
 * so a new route leads to a full relayout. That relayout places the word and the buttons and cuts
 * the header to fit; painting then draws the two texts around this geometry. Measuring, placing
 * and painting repeat the same fonts, paddings and row heights, so a change to one has to be made
 * in the others.
 */
#include "LumaroUI/Tags/AutoOfferTag.h"

#include "LumaroCore/Common/Wording.h"
#include "LumaroUI/Look/FlapText.h"
#include "LumaroUI/Look/Font.h"
#include "LumaroUI/Look/FooterButton.h"
#include "LumaroUI/Look/Metrics.h"
#include "LumaroUI/Look/Palette.h"
#include "LumaroUI/Look/ShownText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace lumaro {

namespace {

constexpr int pad = 14;
constexpr int lineGap = 8;
constexpr int headerGap = 8;
constexpr int buttonGap = 6;
// 360 less 14 on either side leaves 332 pixels for text.
constexpr int textWidth = AutoOfferTag::cardWidth - 2 * pad;

QFont headerFont() {
    return Font::system(Metrics::body, QFont::DemiBold);
}
QFont questionFont() {
    return Font::system(Metrics::footnote);
}

} // namespace

AutoOfferTag::AutoOfferTag(AppModel& model, const Route& route, const Appearance& appearance, QWidget* parent)
    : CornerCard({QStringLiteral("READY"), 5}, Card::offer, appearance, parent), model_(model),
      route_(route) {
    const Palette& pal = this->pal();
    notNow_ = new FooterButton(
        QStringLiteral("Not Now"), pal, pal.meta(), [this] { model_.dismissAutoOffer(); }, this);
    run_ = new FooterButton(
        QString::fromUtf8(Wording::runAutomatically), pal, pal.amber(), [this] { model_.acceptAutoOffer(); },
        this);
    // Comes last because the relayout it starts asks both buttons for their size hints.
    setRoute(route);
}

void AutoOfferTag::setRoute(const Route& route) {
    route_ = route;
    // Takes the uncut header, since the one on screen may have lost its middle.
    setAccessibleName(header() + QStringLiteral(". ") + question());
    relayout();
}

void AutoOfferTag::setAppearance(const Appearance& appearance) {
    CornerCard::setAppearance(appearance);
    const Palette& pal = this->pal();
    notNow_->setPalette(pal);
    notNow_->setColor(pal.meta());
    run_->setPalette(pal);
    run_->setColor(pal.amber());
}

QString AutoOfferTag::header() const {
    return ShownText::name(
        QString::fromUtf8(route_.matchLabel() + " \u2192 " + AppModel::gateLabel(route_.target)));
}

QString AutoOfferTag::question() const {
    return QString::number(route_.uses) +
           QStringLiteral(
               " moves without a correction. Let Lumaro move these on its own? You'll still see each "
               "one, with Undo.");
}

int AutoOfferTag::questionHeight() const {
    const QFontMetricsF metrics(questionFont());
    // The box is far taller than the question needs, so only its width shapes the text. Rounding
    // the height up keeps a fraction of a pixel from cutting the last line.
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, textWidth, 10000), Qt::TextWordWrap, question());
    return int(std::ceil(bounds.height()));
}

QSize AutoOfferTag::contentSize() const {
    const int headerHeight =
        std::max(word()->sizeHint().height(), int(std::ceil(QFontMetricsF(headerFont()).height())));
    const int buttons = std::max(notNow_->sizeHint().height(), run_->sizeHint().height());
    // With a 20 pixel header row, a 48 pixel question and 26 pixel buttons the height is 14 + 20 +
    // 8 + 48 + 8 + 26 + 14 = 138.
    return {cardWidth, pad + headerHeight + lineGap + questionHeight() + lineGap + buttons + pad};
}

void AutoOfferTag::relayout() {
    const QMargins room = outset();
    const QSize wordSize = word()->sizeHint();
    const int headerHeight =
        std::max(wordSize.height(), int(std::ceil(QFontMetricsF(headerFont()).height())));
    word()->setGeometry(room.left() + pad, room.top() + pad + (headerHeight - wordSize.height()) / 2,
                        wordSize.width(), wordSize.height());
    // The word and its gap come off the text width: a 60 pixel word leaves 332 - 60 - 8 = 264.
    shownHeader_ = QFontMetricsF(headerFont())
                       .elidedText(header(), Qt::ElideMiddle, textWidth - wordSize.width() - headerGap);
    const QSize content = contentSize();
    const QSize run = run_->sizeHint();
    const QSize notNow = notNow_->sizeHint();
    const int buttons = std::max(run.height(), notNow.height());
    const int buttonsTop = room.top() + content.height() - pad - buttons;
    const int right = room.left() + cardWidth - pad;
    run_->setGeometry(right - run.width(), buttonsTop + (buttons - run.height()) / 2, run.width(),
                      run.height());
    notNow_->setGeometry(right - run.width() - buttonGap - notNow.width(),
                         buttonsTop + (buttons - notNow.height()) / 2, notNow.width(), notNow.height());
    // Another route can wrap the question to another number of lines, which changes the size hint.
    updateGeometry();
    update();
}

void AutoOfferTag::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Palette& pal = this->pal();
    const QRectF card = paintCard(painter);

    const QRect wordRect = word()->geometry();
    // QRect::right() is the last pixel inside, hence the 1: a word at 14 that is 60 wide ends at
    // 73, and the header starts at 82.
    const double headerLeft = wordRect.right() + 1 + headerGap;
    painter.setFont(headerFont());
    painter.setPen(pal.text());
    const QFontMetricsF headerMetrics(headerFont());
    const int headerHeight = std::max(wordRect.height(), int(std::ceil(headerMetrics.height())));
    painter.drawText(QRectF(headerLeft, card.top() + pad, card.right() - pad - headerLeft, headerHeight),
                     Qt::AlignVCenter | Qt::AlignLeft, shownHeader_);

    painter.setFont(questionFont());
    painter.setPen(pal.meta());
    // Must keep the width and word wrap of questionHeight(), or the lines would break differently
    // from what was measured.
    painter.drawText(
        QRectF(card.left() + pad, card.top() + pad + headerHeight + lineGap, textWidth, questionHeight()),
        Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, question());
}

} // namespace lumaro
