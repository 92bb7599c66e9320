#include "LumaroUI/Tags/AutoOfferTag.h"

#include "LumaroUI/Look/Card.h"
#include "LumaroUI/Look/FlapText.h"
#include "LumaroUI/Look/Font.h"
#include "LumaroUI/Look/FooterButton.h"
#include "LumaroUI/Look/Metrics.h"
#include "LumaroUI/Look/Palette.h"
#include "LumaroUI/Look/ShownText.h"
#include "LumaroUI/Tags/ShadowRoom.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace lumaro {

namespace {

constexpr int pad = 14;
constexpr int lineGap = 8;
constexpr int headerGap = 8;
constexpr int buttonGap = 6;
constexpr int textWidth = AutoOfferTag::cardWidth - 2 * pad;

QFont headerFont() {
    return Font::system(Metrics::body, QFont::DemiBold);
}
QFont questionFont() {
    return Font::system(Metrics::footnote);
}

} // namespace

AutoOfferTag::AutoOfferTag(AppModel& model, const Route& route, const Appearance& appearance, QWidget* parent)
    : QWidget(parent), model_(model), route_(route), appearance_(appearance) {
    setAttribute(Qt::WA_TranslucentBackground);
    const Palette& pal = Palette::of(appearance_.scheme);
    word_ = new FlapText(QStringLiteral("READY"),
                         {5, Metrics::caption, pal.amber(), FlapText::Alignment::leading}, this);
    word_->setReduceMotion(appearance_.reduceMotion);
    notNow_ = new FooterButton(
        QStringLiteral("Not Now"), pal, pal.meta(), [this] { model_.dismissAutoOffer(); }, this);
    run_ = new FooterButton(
        QStringLiteral("Run Automatically"), pal, pal.amber(), [this] { model_.acceptAutoOffer(); }, this);
    setRoute(route);
}

void AutoOfferTag::setRoute(const Route& route) {
    route_ = route;
    setAccessibleName(header() + QStringLiteral(". ") + question());
    relayout();
}

void AutoOfferTag::setAppearance(const Appearance& appearance) {
    appearance_ = appearance;
    const Palette& pal = Palette::of(appearance_.scheme);
    word_->setColor(pal.amber());
    word_->setReduceMotion(appearance_.reduceMotion);
    notNow_->setPalette(pal);
    notNow_->setColor(pal.meta());
    run_->setPalette(pal);
    run_->setColor(pal.amber());
    update();
}

void AutoOfferTag::setShadow(bool shadow) {
    shadow_ = shadow;
    relayout();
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
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, textWidth, 10000), Qt::TextWordWrap, question());
    return int(std::ceil(bounds.height()));
}

QMargins AutoOfferTag::outset() const {
    return shadowRoom(Card::offer, shadow_);
}

QSize AutoOfferTag::contentSize() const {
    const int headerHeight =
        std::max(word_->sizeHint().height(), int(std::ceil(QFontMetricsF(headerFont()).height())));
    const int buttons = std::max(notNow_->sizeHint().height(), run_->sizeHint().height());
    return {cardWidth, pad + headerHeight + lineGap + questionHeight() + lineGap + buttons + pad};
}

QSize AutoOfferTag::sizeHint() const {
    const QMargins room = outset();
    return contentSize() + QSize(room.left() + room.right(), room.top() + room.bottom());
}

void AutoOfferTag::relayout() {
    const QMargins room = outset();
    const QSize word = word_->sizeHint();
    const int headerHeight = std::max(word.height(), int(std::ceil(QFontMetricsF(headerFont()).height())));
    word_->setGeometry(room.left() + pad, room.top() + pad + (headerHeight - word.height()) / 2, word.width(),
                       word.height());
    shownHeader_ = QFontMetricsF(headerFont())
                       .elidedText(header(), Qt::ElideMiddle, textWidth - word.width() - headerGap);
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
    updateGeometry();
    update();
}

void AutoOfferTag::resizeEvent(QResizeEvent*) {
    relayout();
}

void AutoOfferTag::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Palette& pal = Palette::of(appearance_.scheme);
    const QMargins room = outset();
    const QRectF card(QPointF(room.left(), room.top()), QSizeF(contentSize()));
    Card::paint(painter, {card, Card::offer, &pal, appearance_.scheme, shadow_});
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QRect word = word_->geometry();
    const double headerLeft = word.right() + 1 + headerGap;
    painter.setFont(headerFont());
    painter.setPen(pal.text());
    const QFontMetricsF headerMetrics(headerFont());
    const int headerHeight = std::max(word.height(), int(std::ceil(headerMetrics.height())));
    painter.drawText(QRectF(headerLeft, card.top() + pad, card.right() - pad - headerLeft, headerHeight),
                     Qt::AlignVCenter | Qt::AlignLeft, shownHeader_);

    painter.setFont(questionFont());
    painter.setPen(pal.meta());
    painter.drawText(
        QRectF(card.left() + pad, card.top() + pad + headerHeight + lineGap, textWidth, questionHeight()),
        Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, question());
}

} // namespace lumaro
