/*
 * Draws one file's card, counts its time down and passes the person's answers on to the model. The
 * view holds its own copy of the file's state: setDeparture(), setAppearance() and setHovering()
 * each change one input and call refresh(), which updates the buttons and texts and then runs
 * relayout(). relayout() stores the cut strings, the text rectangle and the height, and
 * paintEvent() draws from those, so anything that alters the content has to go through refresh()
 * first. A repeating scheduler task calls tick(), which shrinks remaining_ and repaints just the
 * bar's strip until the model is asked to take the tag away. Buttons and accessibility actions
 * call the model and leave the view's copy of the file as it is.
 */
#include "LumaroUI/Tags/TagView.h"

#include "LumaroCore/Common/Wording.h"
#include "LumaroUI/Look/Card.h"
#include "LumaroUI/Look/FlapText.h"
#include "LumaroUI/Look/Font.h"
#include "LumaroUI/Look/Metrics.h"
#include "LumaroUI/Look/PercentLabel.h"
#include "LumaroUI/Look/ShownText.h"
#include "LumaroUI/Look/Symbols.h"
#include "LumaroUI/Look/TagButton.h"
#include "LumaroUI/Look/TextButton.h"
#include "LumaroUI/Tags/TagActions.h"
#include "LumaroUI/Tags/TagMenu.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace lumaro {

namespace {

using Status = Departure::Status;

constexpr double nameSize = 14.5;
constexpr double lineSize = Metrics::footnote;
constexpr int textGap = 2;
// Kept free between the text and the buttons; a single destination line may run into it, a wrapped
// one may not.
constexpr int minimumSpace = 4;

// relayout() measures with this font and paintEvent() draws with it; were the two to differ, the
// stored cut name would no longer fit its rectangle.
QFont nameFont() {
    return Font::system(nameSize, QFont::DemiBold);
}
QFont lineFont() {
    return Font::system(lineSize);
}

// Cancel, Undo and Leave: the word alone, at least a comfortable click high.
TextButton* wordButton(const QString& title, QWidget* parent) {
    // The colour stays unset here because refresh(), which the constructor runs, gives each word
    // button its colour from the current palette.
    return new TextButton(title, Font::system(lineSize, QFont::Medium), QColor(), QSize(6, 0), 28, parent);
}

// The failure sentence wrapped onto at most `limit` lines, the last cut with an ellipsis when more
// would follow.
QStringList wrapped(const QString& text, const QFont& font, double width, int limit) {
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // On the last permitted line everything still left is taken, not just what the layout put
        // there, so the ellipsis appears exactly when the remainder is too wide. With a limit of 1
        // the whole text is cut to one line.
        if (int(lines.size()) == limit - 1) {
            const QString rest = text.mid(line.textStart());
            lines.append(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        // Trimming drops the space at which the line was broken.
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

// The runs cut at the end to the width, each piece keeping its tone.
std::vector<TagContent::Run> elided(const std::vector<TagContent::Run>& runs, const QFont& font,
                                    double width) {
    // The runs are joined and cut as one string, then the kept characters are dealt back out by
    // length. For "to " and "Documents" cut to "to Docu…", 7 characters are kept: the first run
    // takes 3, the second the remaining 4, and the ellipsis is added to the second.
    QString whole;
    for (const auto& run : runs)
        whole += run.text;
    const QString cut = QFontMetricsF(font).elidedText(whole, Qt::ElideRight, width);
    // An empty list of runs also leaves here, since both strings are then empty; that is why
    // runs.front() below has something to read.
    if (cut == whole) return runs;
    const QString kept = cut.endsWith(QChar(0x2026)) ? cut.chopped(1) : cut;
    std::vector<TagContent::Run> out;
    qsizetype at = 0;
    for (const auto& run : runs) {
        if (at >= kept.size()) break;
        out.push_back({kept.mid(at, run.text.size()), run.tone});
        at += run.text.size();
    }
    // When no letter fits, a single run in the first tone carries the ellipsis alone.
    if (out.empty()) out.push_back({{}, runs.front().tone});
    out.back().text += QChar(0x2026);
    return out;
}

void paintBar(QPainter& painter, const QRectF& bar, const Palette& pal) {
    if (bar.isEmpty()) return;
    QColor amber = pal.amber();
    // The palette colour's own alpha is halved, not replaced, so a colour that is already
    // translucent stays in proportion.
    amber.setAlphaF(amber.alphaF() * 0.5f);
    painter.fillRect(bar, amber);
}

// The tag as one accessible element: its summary as name, and the two actions every tag offers.
class TagAccessible final : public QAccessibleWidget {
public:
    explicit TagAccessible(TagView* tag) : QAccessibleWidget(tag, QAccessible::Grouping) {}

    [[nodiscard]] QStringList actionNames() const override {
        // The names listed here and those compared in doAction() come from the same two functions;
        // an action is found by its text, so both sides must stay identical.
        return QAccessibleWidget::actionNames() << chooseAction() << keepAction();
    }
    void doAction(const QString& action) override {
        // The cast holds because the constructor accepts nothing but a TagView.
        auto* tag = static_cast<TagView*>(widget());
        if (action == chooseAction()) {
            tag->accessibleChoose();
        } else if (action == keepAction()) {
            tag->accessibleKeep();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

    static QString chooseAction() { return QString::fromUtf8(Wording::chooseFolder); }
    static QString keepAction() { return QStringLiteral("Keep Where It Is"); }
};

QAccessibleInterface* tagAccessibleFactory(const QString&, QObject* object) {
    // Qt asks the factory about other objects too; a null answer lets it go on to the next
    // factory.
    if (auto* tag = qobject_cast<TagView*>(object)) return new TagAccessible(tag);
    return nullptr;
}

} // namespace

TagView::TagView(AppModel& model, Scheduler& scheduler, const Departure& departure,
                 const Appearance& appearance, QWidget* parent)
    : QWidget(parent), model_(model), scheduler_(scheduler), departure_(departure), appearance_(appearance) {
    // The factory serves the whole process, so the first tag installs it and later ones skip this.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(tagAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;

    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    primary_ = new TagButton(pal(), this);
    // The handlers read departure_ when clicked, so they act on the file as last set and not as it
    // was at construction.
    connect(primary_, &QAbstractButton::clicked, this, [this] { activatePrimary(); });
    auto* cancel = wordButton(QStringLiteral("Cancel"), this);
    connect(cancel, &QAbstractButton::clicked, this, [this] { model_.cancelMove(departure_.id()); });
    cancel_ = cancel;
    auto* undo = wordButton(QStringLiteral("Undo"), this);
    connect(undo, &QAbstractButton::clicked, this, [this] { TagActions::undo(model_, departure_); });
    undo_ = undo;
    auto* leave = wordButton(QStringLiteral("Leave"), this);
    connect(leave, &QAbstractButton::clicked, this, [this] { model_.skipClash(departure_.id()); });
    leave_ = leave;

    // Read once: a later change of the setting does not stretch or shorten a tag already on
    // screen.
    lifetime_ = TagContent::lifetime(departure_, model_.settings().tagSeconds);
    ticks_ = ScheduledTask(scheduler_, scheduler_.repeat(tickInterval, [this] { tick(); }));
    refresh();
}

TagView::~TagView() = default;

void TagView::setDeparture(const Departure& departure) {
    // The old status is read before the copy is replaced, so just the step into departed starts
    // the closing timer. Further updates of a departed file start no second one.
    const Status before = departure_.status;
    departure_ = departure;
    if (before != Status::departed && departure_.status == Status::departed) {
        // Closes a moment after the move whatever happens meanwhile, even when this view is gone.
        scheduler_.after(closeAfterMove, [model = QPointer<AppModel>(&model_), id = departure_.id()] {
            if (model) model->dismissTag(id);
        });
    }
    refresh();
}

void TagView::setAppearance(const Appearance& appearance) {
    // Must come first, because pal() looks the palette up through appearance_.
    appearance_ = appearance;
    primary_->setPalette(pal());
    refresh();
}

void TagView::activatePrimary() {
    // The button is disabled outside boarding, but this method is public and can be called without
    // it, so it checks for itself.
    if (departure_.status != Status::boarding) return;
    TagActions::primary(model_, departure_);
}

void TagView::accessibleChoose() {
    model_.choose(departure_.id());
}

void TagView::accessibleKeep() {
    model_.hold(departure_.id());
}

void TagView::setHovering(bool hovering) {
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    // Hovering can change the destination text and its line limit, so a full refresh is needed,
    // and the card may change height.
    refresh();
}

void TagView::stopCountdown() {
    ticks_.cancel();
}

QMenu* TagView::openMenu() const {
    // A closed menu is deleted later, not at once, so the pointer can outlive its visibility; both
    // are checked, or the countdown would stay paused for a menu no longer on screen.
    return menu_ && menu_->isVisible() ? menu_.data() : nullptr;
}

void TagView::tick() {
    // The pointer on the tag's menu has left the tag, but the person is still deciding.
    if (hovering_ || openMenu() || model_.boardOpen() || departure_.status == Status::moving) return;
    const QRectF before = countdownBar();
    // One tick is a tenth of a second, matching tickInterval, so the two must change together.
    // With a lifetime of 9 seconds a tick takes off about 0.011, and 90 ticks use it up. Lifetimes
    // under one second count as one, which also rules out division by zero.
    remaining_ += -0.1 / std::max(1.0, lifetime_);
    // A tick changes nothing but the bar's end: only the pixel columns it crossed are painted again,
    // so a waiting tag costs next to nothing on screen.
    const QRectF after = countdownBar();
    const double left = std::min(before.right(), after.right());
    const double right = std::max(before.right(), after.right());
    // On a 9-second tag the first tick moves the bar's end from 346 to about 342.3, so a strip 4
    // pixels wide is repainted. Outside boarding both bars are empty and nothing is painted,
    // though remaining_ still falls.
    if (right > left) update(QRectF(left, double(height_ - barHeight), right - left, barHeight).toAlignedRect());
    if (remaining_ <= 0) {
        // A file still waiting runs out of time and is expired; in another state that counts down,
        // the tag is merely dismissed.
        if (departure_.status == Status::boarding) {
            model_.expireTag(departure_.id());
        } else {
            model_.dismissTag(departure_.id());
        }
    }
}

QString TagView::actionWord() const {
    return TagContent::actionWord(departure_);
}

// The label's type itself tells which kind is in place: null here means the button shows a
// percentage or has no label yet, and updatePrimaryLabel() then builds the kind it needs.
FlapText* TagView::flapText() const {
    return qobject_cast<FlapText*>(primary_->label());
}

PercentLabel* TagView::percentLabel() const {
    return qobject_cast<PercentLabel*>(primary_->label());
}

void TagView::updatePrimaryLabel() {
    // actionTone() yields a pointer to a Palette member function, which is called on the palette
    // of the current scheme.
    const QColor color = (pal().*TagContent::actionTone(departure_))();
    if (TagContent::showsPercent(departure_)) {
        auto* percent = percentLabel();
        if (!percent) {
            percent = new PercentLabel(color);
            primary_->setLabel(percent);
        }
        percent->setColor(color);
        // Relies on showsPercent() being true only while progress holds a value.
        percent->setFraction(*departure_.progress);
        return;
    }
    auto* flap = flapText();
    if (!flap) {
        // A word that comes back after a copy shows at once; only a word that stays turns over.
        flap = new FlapText(actionWord(), {8, 12, color, FlapText::Alignment::trailing});
        flap->setReduceMotion(appearance_.reduceMotion);
        primary_->setLabel(flap);
    }
    flap->setReduceMotion(appearance_.reduceMotion);
    flap->setColor(color);
    flap->setText(actionWord());
}

void TagView::refresh() {
    // Labels and visibility are settled before relayout(), which measures the button's size hint
    // and counts just the visible extras. The final update() is needed because relayout() resizes
    // the widget only when the height changes, while text or colour may change without that.
    updatePrimaryLabel();
    primary_->setEnabled(departure_.status == Status::boarding);
    primary_->setAccessibleName(TagContent::primaryLabel(departure_));
    cancel_->setVisible(TagContent::showsCancel(departure_));
    cancel_->setAccessibleName(TagContent::cancelAccessibilityLabel(departure_));
    static_cast<TextButton*>(cancel_)->setColor(pal().meta());
    undo_->setVisible(TagContent::showsUndo(departure_));
    undo_->setAccessibleName(TagContent::undoAccessibilityLabel(departure_));
    static_cast<TextButton*>(undo_)->setColor(pal().meta());
    leave_->setVisible(TagContent::showsLeave(departure_));
    leave_->setAccessibleName(TagContent::leaveAccessibilityLabel(departure_));
    static_cast<TextButton*>(leave_)->setColor(pal().meta());
    setToolTip(ShownText::toolTip(TagContent::toolTip(departure_)));
    setAccessibleName(TagContent::accessibilitySummary(departure_));
    relayout();
    update();
}

void TagView::relayout() {
    const int inner = cardWidth - 2 * padding;
    const QSize primarySize = primary_->sizeHint();
    double buttonsWidth = primarySize.width();
    int buttonsHeight = primarySize.height();
    bool extras = false;
    for (const QAbstractButton* extra : {cancel_, undo_, leave_}) {
        // Asks whether the button would show once the card does. isVisible() would be false for
        // all of them while the card itself is hidden, as during construction.
        if (!extra->isVisibleTo(this)) continue;
        extras = true;
        buttonsWidth += double(extra->sizeHint().width() + spacing);
        buttonsHeight = std::max(buttonsHeight, extra->sizeHint().height());
    }
    // The word's blank leading cells are free: beside the text, the text may run under them, up to
    // the letters.
    if (const FlapText* flap = flapText(); flap && !extras)
        buttonsWidth -= std::max(0.0, double(flap->sizeHint().width()) - std::ceil(flap->wordWidth()));
    // The fixed parts leave 265 pixels for text and buttons: 360 less 24 padding, 34 icon, three
    // gaps of 11 and the 4 spare. With a primary button 100 wide the text gets 165; an extra
    // button 50 wide takes 61 more and leaves 104.
    const double textWidth = inner - iconSide - spacing - spacing - minimumSpace - spacing - buttonsWidth;

    const QFontMetricsF nameMetrics(nameFont());
    const QFontMetricsF lineMetrics(lineFont());
    shownName_ = nameMetrics.elidedText(TagContent::name(departure_), Qt::ElideMiddle, textWidth);
    const auto runs = TagContent::destinationLine(departure_, hovering_);
    const int limit = TagContent::destinationLineLimit(departure_, hovering_);
    lines_.clear();
    if (limit > 1) {
        // The wrapped form uses the first run alone, so a text with a limit above one has to be
        // complete in that run.
        for (const QString& line : wrapped(runs.front().text, lineFont(), textWidth, limit))
            lines_.push_back({{line, runs.front().tone}});
    } else {
        // One line may run on into the flexible space, one spacing clear of the buttons: the column
        // fits "No route yet · choose a folder once" in narrow fonts only, and DejaVu Sans is wider.
        lines_.push_back(elided(runs, lineFont(), textWidth + minimumSpace + spacing));
    }
    const double textHeight = nameMetrics.height() + textGap +
                              lineMetrics.height() * double(std::max<std::size_t>(1, lines_.size()));

    // The tallest of icon, text and buttons sets the row, so the card is never lower than 34 + 24
    // = 58 pixels.
    rowHeight_ = std::max({iconSide, int(std::ceil(textHeight)), buttonsHeight});
    const int oldHeight = height_;
    height_ = rowHeight_ + 2 * padding;
    textRect_ =
        QRectF(padding + iconSide + spacing, padding + (rowHeight_ - textHeight) / 2, textWidth, textHeight);

    // Buttons are placed from the right edge inwards, the primary outermost; each call moves the
    // edge on by the button's width and one gap, so the order of calls is the order on screen.
    int right = cardWidth - padding;
    const auto place = [&](QWidget* button) {
        const QSize size = button->sizeHint();
        right -= size.width();
        button->setGeometry(right, padding + (rowHeight_ - size.height()) / 2, size.width(), size.height());
        right -= spacing;
    };
    place(primary_);
    if (cancel_->isVisibleTo(this)) place(cancel_);
    if (undo_->isVisibleTo(this)) place(undo_);
    if (leave_->isVisibleTo(this)) place(leave_);
    // height_ starts at 0, so the first layout, run from the constructor, takes this branch and
    // gives the widget its size.
    if (height_ != oldHeight) {
        resize(cardWidth, height_);
        updateGeometry();
        Q_EMIT heightChanged();
    }
}

QSize TagView::sizeHint() const {
    return {cardWidth, height_};
}

QRectF TagView::countdownBar() const {
    if (departure_.status != Status::boarding) return {};
    const double full = cardWidth - 2 * barInset;
    // The full bar is 332 pixels, so half the time left gives 166, starting at x = 14. The clamp
    // keeps the width from going negative when the last tick passes zero.
    return {double(barInset), double(height_ - barHeight), full * std::clamp(remaining_, 0.0, 1.0),
            double(barHeight)};
}

// Drawn once per size and scheme and shared by the tags: the countdown repaints a strip of a card ten
// times a second, and stroking the card's rounded edge each time was most of what a waiting tag cost.
const QPixmap& TagView::cardPicture() const {
    struct Drawn {
        QSize size;
        double ratio;
        ColorScheme scheme;
        QPixmap picture;
    };
    // The main thread's only; never freed, so no picture is destroyed after the application.
    static auto& drawn = *new std::vector<Drawn>;
    const double ratio = devicePixelRatioF();
    const QSize size(cardWidth, height_);
    for (const Drawn& d : drawn) {
        // The device pixel ratio is part of the key, so a card moved to a screen with another
        // scale gets a sharp picture of its own: 360 by 58 at ratio 2 is stored as 720 by 116.
        if (d.size == size && d.ratio == ratio && d.scheme == appearance_.scheme) return d.picture;
    }
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(0, 0, cardWidth, height_);
    QPainterPath clip;
    clip.addRoundedRect(card, Metrics::radiusCard, Metrics::radiusCard);
    painter.setClipPath(clip);
    // Everything is clipped to the card, its shadow included, so none is drawn.
    Card::paint(painter, {card, Card::tag, &pal(), appearance_.scheme, false});
    painter.end();
    // A few heights (a failure's question grows the card) in each scheme.
    if (drawn.size() >= 8) drawn.erase(drawn.begin());
    drawn.push_back({size, ratio, appearance_.scheme, std::move(picture)});
    return drawn.back().picture;
}

void TagView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, cardPicture());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, cardWidth, height_), Metrics::radiusCard, Metrics::radiusCard);
    painter.setClipPath(clip);

    const QRectF bar = countdownBar();
    // The bar alone changed: the rest of the card is drawn above as it was.
    if (QRectF(0, height_ - barHeight, cardWidth, barHeight).contains(event->rect())) {
        paintBar(painter, bar, pal());
        return;
    }

    const QRectF tile(padding, padding + (rowHeight_ - iconSide) / 2.0, iconSide, iconSide);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pal().raise());
    painter.drawRoundedRect(tile, 10, 10);
    const double side = Symbols::side(14);
    Symbols::paint(painter, TagContent::iconSymbol(departure_),
                   QRectF(tile.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                   (pal().*TagContent::iconTone(departure_))());

    const QFontMetricsF nameMetrics(nameFont());
    const QFontMetricsF lineMetrics(lineFont());
    painter.setFont(nameFont());
    painter.setPen(pal().text());
    // drawText() takes the baseline, hence the ascent added to the top of the line.
    painter.drawText(QPointF(textRect_.left(), textRect_.top() + nameMetrics.ascent()), shownName_);
    painter.setFont(lineFont());
    double baseline = textRect_.top() + nameMetrics.height() + textGap + lineMetrics.ascent();
    for (const auto& line : lines_) {
        double x = textRect_.left();
        for (const auto& run : line) {
            painter.setPen((pal().*run.tone)());
            painter.drawText(QPointF(x, baseline), run.text);
            // Runs follow one another on the line, each starting where the previous one's advance
            // ended.
            x += lineMetrics.horizontalAdvance(run.text);
        }
        baseline += lineMetrics.height();
    }

    paintBar(painter, bar, pal());
}

void TagView::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QWidget::enterEvent(event);
}

void TagView::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

void TagView::fillMenu(QMenu& menu) {
    TagMenu::fill(menu, model_, departure_);
}

void TagView::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillMenu(*menu);
    // An empty menu is never shown and so never closes to delete itself; without this it would
    // stay until the tag is destroyed.
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    // Stored before popup(), which returns at once: ticks go on arriving while the menu is open
    // and have to find it.
    menu_ = menu;
    menu->popup(event->globalPos());
}

} // namespace lumaro
