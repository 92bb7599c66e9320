/*
 * Keeps a right-aligned column of cards in step with the model and animates them as they come,
 * move and go. Model signals are gathered by changed() and handled together by evaluate(), which
 * works out the wanted keys, lets the other children leave, makes the new ones, refreshes their
 * content and calls relayout(). Positions are distances above the column's bottom edge, which
 * place() turns into widget geometry. A child that leaves is dropped from items_ at once; when
 * there is a curve, a Ghost stands in for it until its animation finishes. Changes in the height
 * needed are announced through sizeHintChanged().
 */
#include "LumaroUI/Tags/TagStack.h"

#include "LumaroUI/Look/Card.h"
#include "LumaroUI/Look/Font.h"
#include "LumaroUI/Look/Metrics.h"
#include "LumaroUI/Look/Palette.h"
#include "LumaroUI/Tags/AutoOfferTag.h"
#include "LumaroUI/Tags/LearnedTag.h"
#include "LumaroUI/Tags/TagView.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <utility>

namespace lumaro {

namespace {

using Phase = TagStack::Transition::Phase;
using Kind = TagStack::Transition::Kind;

// Keys tell children apart from one evaluation to the next. These three can't collide with a tag's
// key, which starts with "tag ".
const std::string offerKey = "offer";
const std::string learnedKey = "learned";
const std::string pillKey = "pill";

// make() cuts off exactly the four characters of this prefix to get the id back, so the two must
// change together.
std::string tagKey(std::uint64_t id) {
    return "tag " + std::to_string(id);
}

// The model names only a timed curve or a spring for what the stack shows.
std::optional<Motion::Curve> curveOf(const Animation& animation) {
    switch (animation.kind) {
    case Animation::Kind::none:
        return std::nullopt;
    case Animation::Kind::spring:
        return Motion::Curve::spring(animation.response, animation.damping);
    case Animation::Kind::curve:
        break;
    }
    // Any timed curve other than easeIn plays as easeOut.
    if (animation.curve == Animation::Curve::easeIn) return Motion::Curve::easeIn(animation.duration);
    return Motion::Curve::easeOut(animation.duration);
}

// A child's own rectangle in the column, and the room its shadow takes around it.
struct Extent {
    QSize content;
    QMargins outset;
};

// A widget that is not a CornerCard, such as the pill, has no shadow room, so its outset is empty.
Extent extentOf(const QWidget* widget) {
    if (const auto* card = qobject_cast<const CornerCard*>(widget))
        return {card->contentSize(), card->outset()};
    return {widget->sizeHint(), {}};
}

// "+2 more on the board": opens the board.
class MorePill final : public QAbstractButton {
public:
    MorePill(const Appearance& appearance, QWidget* parent)
        : QAbstractButton(parent), appearance_(appearance) {
        setFont(Font::system(Metrics::footnote, QFont::Medium));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TranslucentBackground);
    }
    void setAppearance(const Appearance& appearance) {
        appearance_ = appearance;
        update();
    }
    // Measured once per text: the column asks for every child's size on each frame of its motion.
    void setWords(const QString& words) {
        // The test of hint_ lets the first empty text through: text() starts out empty too, and
        // without the test the size would stay invalid.
        if (words == text() && hint_.isValid()) return;
        setText(words);
        const QFontMetricsF metrics(font());
        // Rounded up so the text is not cut, with 12 added on each side and 7 above and below:
        // words 130.2 wide give 131 + 24 = 155.
        hint_ = {int(std::ceil(metrics.horizontalAdvance(words))) + 2 * 12,
                 int(std::ceil(metrics.height())) + 2 * 7};
        updateGeometry();
    }
    [[nodiscard]] QSize sizeHint() const override { return hint_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const Palette& pal = Palette::of(appearance_.scheme);
        Card::paint(painter, {QRectF(rect()), Card::pill, &pal, appearance_.scheme, false});
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(pal.meta());
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    Appearance appearance_;
    QSize hint_;
};

} // namespace

// One child of the column. Positions are measured from the column's bottom edge up to the child's
// bottom, so the column can grow or shrink above without moving what is settled.
struct TagStack::Item {
    std::string key;
    QPointer<QWidget> widget;
    double bottom = 0; // where it is now
    // Each frame interpolates from fromBottom to toBottom, and toBottom can change while the
    // motion runs.
    double fromBottom = 0;
    double toBottom = 0;
    double fromOpacity = 1;
    double opacity = 1;
    // Null while the child is at rest; isAnimating() and relayout() rely on that.
    QPointer<QVariantAnimation> animation;
    // Made in this turn of the main loop, so never on screen yet.
    bool fresh = false;
};

// A child that has left: a picture of it as it last was, drawn while its transition runs.
struct TagStack::Ghost {
    // Null for a child nobody saw leave; paintEvent() skips such a ghost.
    QPixmap picture;
    QRectF rect; // the widget's rectangle when it left
    Kind kind = Kind::fade;
    double progress = 0;
    QPointer<QVariantAnimation> animation;
};

// The refresh callback takes both pending values by exchange, so they are back at their defaults
// before evaluate() starts and one pass's motion does not leak into the next.
TagStack::TagStack(AppModel& model, Scheduler& scheduler, const Appearance& appearance, QWidget* parent)
    : QWidget(parent), model_(model), scheduler_(scheduler), appearance_(appearance), refresh_(this, [this] {
          // The changes of the turn as one: a tag list among them takes the stack's spring unless
          // one of them named its own motion, the latest of which is used.
          evaluate(std::exchange(pendingCause_, Cause::other),
                   std::exchange(pendingAnimation_, Animation::none()));
      }) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    // This signal alone reports Cause::tags, which makes evaluate() fall back on the spring when
    // no motion was named.
    connect(&model_, &AppModel::tagIDsChanged, this, [this](Animation a) { changed(Cause::tags, a); });
    for (auto signal : {&AppModel::departuresChanged, &AppModel::learnedChanged, &AppModel::autoOfferChanged,
                        &AppModel::boardOpenChanged, &AppModel::stateChanged})
        connect(&model_, signal, this, [this](Animation a) { changed(Cause::other, a); });
    // The same height sizeHint() gives for an empty column.
    resize(columnWidth, padding * 2);
    // With no curve, whatever the model already holds appears in place instead of sliding in.
    evaluate(Cause::other, Animation::none());
    // After start-up, before the first file: see warmUp.
    QTimer::singleShot(warmUpDelay, this, [this] { warmUp(); });
}

void TagStack::warmUp() {
    // The first tag of a run loads the tags' fonts and glyphs, tens of milliseconds in one go that held
    // the loop when the first of a thousand files came; a tag drawn once off screen takes them out of
    // its way.
    Departure sample;
    sample.facts.path = "/ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789-_.()[],;+=.pdf";
    TagView view(model_, scheduler_, sample, appearance_);
    const double ratio = devicePixelRatioF();
    // The image is sized in device pixels, so glyphs are rendered at the scale the screen uses: at
    // a ratio of 2, a view 300 by 80 needs 600 by 160.
    QImage picture(view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    view.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
}

// The animations' handlers work on items_ and ghosts_, so they are stopped while both lists still
// exist.
TagStack::~TagStack() {
    for (const auto& item : items_) {
        if (item->animation) item->animation->stop();
    }
    for (const auto& ghost : ghosts_) {
        if (ghost->animation) ghost->animation->stop();
    }
}

void TagStack::setAppearance(const Appearance& appearance) {
    appearance_ = appearance;
    for (const auto& item : items_) {
        if (auto* tag = qobject_cast<TagView*>(item->widget)) tag->setAppearance(appearance_);
        if (auto* card = qobject_cast<CornerCard*>(item->widget)) card->setAppearance(appearance_);
        // MorePill has no Q_OBJECT, so qobject_cast can't find it; the key tells the type, as
        // make() builds nothing else under pillKey.
        if (item->key == pillKey) static_cast<MorePill*>(item->widget.data())->setAppearance(appearance_);
    }
}

void TagStack::setShadows(bool shadows) {
    shadows_ = shadows;
    for (const auto& item : items_) {
        if (auto* card = qobject_cast<CornerCard*>(item->widget)) card->setShadow(shadows_);
    }
    // A card's outset is part of its geometry, so the children are placed again, without starting
    // a motion.
    relayout(std::nullopt);
}

// The pointer belongs to items_ and is good only until that child is erased, which is why
// animation handlers look it up anew by key.
TagStack::Item* TagStack::find(const std::string& key) const {
    for (const auto& item : items_) {
        if (item->key == key) return item.get();
    }
    return nullptr;
}

std::vector<std::string> TagStack::items() const {
    std::vector<std::string> keys;
    for (const auto& item : items_)
        keys.push_back(item->key);
    return keys;
}

std::vector<std::uint64_t> TagStack::shownTags() const {
    std::vector<std::uint64_t> ids;
    for (const auto& item : items_) {
        if (auto* tag = qobject_cast<TagView*>(item->widget)) ids.push_back(tag->departure().id());
    }
    return ids;
}

TagView* TagStack::tag(std::uint64_t id) const {
    const Item* item = find(tagKey(id));
    return item ? qobject_cast<TagView*>(item->widget) : nullptr;
}

AutoOfferTag* TagStack::offer() const {
    const Item* item = find(offerKey);
    return item ? qobject_cast<AutoOfferTag*>(item->widget) : nullptr;
}

LearnedTag* TagStack::learned() const {
    const Item* item = find(learnedKey);
    return item ? qobject_cast<LearnedTag*>(item->widget) : nullptr;
}

QAbstractButton* TagStack::pill() const {
    const Item* item = find(pillKey);
    return item ? qobject_cast<QAbstractButton*>(item->widget) : nullptr;
}

// A ghost without a picture counts as well, because its transition is still running its time.
bool TagStack::isAnimating() const {
    return !ghosts_.empty() ||
           std::ranges::any_of(items_, [](const auto& item) { return !item->animation.isNull(); });
}

void TagStack::settle() {
    // Waiting changes are applied first, so that the motions they start are brought to their end
    // too.
    flush();
    // Collected beforehand because a finished ghost erases itself from ghosts_, which would break
    // a loop over that list. The QPointers turn null if an animation is deleted along the way.
    std::vector<QPointer<QVariantAnimation>> running;
    for (const auto& item : items_)
        running.push_back(item->animation);
    for (const auto& ghost : ghosts_)
        running.push_back(ghost->animation);
    for (const auto& animation : running) {
        // Jumping to the end still sends the last value and then finished, so the usual handlers
        // do the settling.
        if (animation) animation->setCurrentTime(animation->totalDuration());
    }
}

QWidget* TagStack::make(const std::string& key) {
    if (key == offerKey) {
        // The dereferences here and below depend on evaluate(), which asks for a key only after
        // finding its data in the model.
        auto* offer = new AutoOfferTag(model_, *model_.route(model_.autoOffer()), appearance_, this);
        offer->setShadow(shadows_);
        return offer;
    }
    if (key == learnedKey) {
        auto* learned = new LearnedTag(QString::fromUtf8(*model_.learned()), appearance_, this);
        learned->setShadow(shadows_);
        return learned;
    }
    if (key == pillKey) {
        auto* pill = new MorePill(appearance_, this);
        // Gives the pill a valid size before it is shown; refreshContent() puts in the real count
        // afterwards.
        pill->setWords({});
        connect(pill, &QAbstractButton::clicked, this, [this] { model_.setBoardOpen(true); });
        return pill;
    }
    // "tag 17" becomes "17" and then the id 17.
    const std::uint64_t id = std::stoull(key.substr(4));
    auto* tag = new TagView(model_, scheduler_, *model_.departure(id), appearance_, this);
    connect(tag, &TagView::heightChanged, this, [this] { relayout(std::nullopt); });
    return tag;
}

void TagStack::refreshContent(Item& item) {
    if (auto* tag = qobject_cast<TagView*>(item.widget)) {
        const Departure* departure = shownDeparture(tag->departure().id());
        // Every child passes through here on each evaluation, so the view is touched only when its
        // file has really changed.
        if (departure && !(*departure == tag->departure())) tag->setDeparture(*departure);
        const auto& ids = model_.tagIDs();
        // The last id in the list holds the default action, which keyPressEvent() triggers on
        // Return or Enter.
        tag->setDefaultAction(!ids.empty() && ids.back() == tag->departure().id());
    } else if (auto* offer = qobject_cast<AutoOfferTag*>(item.widget)) {
        const Route* route = model_.route(model_.autoOffer());
        if (route && !(*route == offer->route())) offer->setRoute(*route);
    } else if (auto* learned = qobject_cast<LearnedTag*>(item.widget)) {
        learned->setText(QString::fromUtf8(*model_.learned()));
    } else if (item.key == pillKey) {
        // Taking the smaller of the two keeps the unsigned subtraction from wrapping. If mostTags
        // were 3, 5 ids would give 5 - 3 = 2 hidden, and 2 ids would give 2 - 2 = 0.
        const std::size_t hidden = model_.tagIDs().size() - std::min(model_.tagIDs().size(), mostTags);
        auto* pill = static_cast<MorePill*>(item.widget.data());
        pill->setWords(QStringLiteral("+%1 more on the board").arg(hidden));
    }
}

// Reduced motion and the pill come first, so they fade in both phases. For a leaving tag the
// status is read from the departure its view holds, not from the model, which may no longer list
// the file.
TagStack::Transition::Kind TagStack::kindFor(const Item& item, Phase phase) const {
    if (appearance_.reduceMotion || item.key == pillKey) return Kind::fade;
    if (item.key == offerKey || item.key == learnedKey) return Kind::bottom;
    if (phase == Phase::enter) return Kind::bottom;
    const auto* tag = qobject_cast<const TagView*>(item.widget);
    return tag && tag->departure().status == Departure::Status::departed ? Kind::trailing : Kind::shrink;
}

void TagStack::changed(Cause cause, const Animation& animation) {
    // The cause is only ever raised to tags here, so a later change of another kind in the same
    // turn can't hide that the tag list changed. A change without a motion likewise leaves an
    // earlier named one standing.
    if (cause == Cause::tags) pendingCause_ = Cause::tags;
    if (animation.kind != Animation::Kind::none) pendingAnimation_ = animation;
    refresh_.request();
}

void TagStack::flush() {
    refresh_.flush();
}

void TagStack::evaluate(Cause cause, const Animation& animation) {
    // An empty curve means that children appear, move and go at once; the same curve serves all
    // three below.
    std::optional<Motion::Curve> curve = curveOf(animation);
    if (!curve && cause == Cause::tags) curve = spring;
    if (curve) curve = Motion::honouring(*curve, appearance_.reduceMotion);

    const auto& ids = model_.tagIDs();
    // Index of the oldest id that gets a tag. If mostTags were 3, 7 ids would give 4, so the ids
    // at 4, 5 and 6 are shown and 4 are left to the pill.
    const std::size_t first = ids.size() > mostTags ? ids.size() - mostTags : 0;
    lookUp({ids.begin() + std::ptrdiff_t(first), ids.end()});
    // The order here is the column's order from top to bottom: offer, learned, pill, then tags
    // with the newest lowest.
    std::vector<std::string> wanted;
    if (model_.autoOffer() && model_.route(model_.autoOffer()) && !model_.boardOpen())
        wanted.push_back(offerKey);
    if (model_.learned() && !model_.boardOpen()) wanted.push_back(learnedKey);
    if (first > 0) wanted.push_back(pillKey);
    for (std::size_t i = first; i < ids.size(); ++i) {
        // An id whose file is not in the model gets no tag, and a repeated id gets just one, since
        // children are found by key.
        if (shownDeparture(ids[i]) && std::ranges::find(wanted, tagKey(ids[i])) == wanted.end())
            wanted.push_back(tagKey(ids[i]));
    }

    // Leaving first: a tag's way out follows its file's state as last shown.
    for (auto it = items_.begin(); it != items_.end();) {
        if (std::ranges::find(wanted, (*it)->key) == wanted.end()) {
            leave(**it, curve);
            it = items_.erase(it);
        } else {
            ++it;
        }
    }
    std::vector<std::unique_ptr<Item>> ordered;
    for (const std::string& key : wanted) {
        // Entries already moved into the new list are null, hence the test of item before its key
        // is read.
        auto at = std::ranges::find_if(items_, [&](const auto& item) { return item && item->key == key; });
        if (at != items_.end()) {
            ordered.push_back(std::move(*at));
            continue;
        }
        auto item = std::make_unique<Item>();
        item->key = key;
        item->widget = make(key);
        item->widget->show();
        record({key, Phase::enter, kindFor(*item, Phase::enter), curve});
        // With a curve the child starts unseen and fades in; without one nothing would raise the
        // opacity later, so it starts at full.
        item->opacity = curve ? 0 : 1;
        item->fromOpacity = item->opacity;
        // Any value below zero makes relayout() treat the child as entering and pick its starting
        // position.
        item->bottom = -1; // placed by the layout below
        item->fresh = true;
        ordered.push_back(std::move(item));
        // One timer clears the mark for all children made in this turn; the flag keeps a burst of
        // files from queueing one each.
        if (!freshQueued_) {
            freshQueued_ = true;
            QTimer::singleShot(0, this, [this] {
                freshQueued_ = false;
                for (const auto& shown : items_)
                    shown->fresh = false;
            });
        }
    }
    items_ = std::move(ordered);
    // Only now: a child's new content may ask for a layout of the whole column.
    for (const auto& item : items_)
        refreshContent(*item);
    lookedUp_.clear(); // they point into the model's list, which may change from here on
    // Later children lie above earlier ones, so a card's shadow never covers the card below it.
    for (const auto& item : items_)
        item->widget->raise();
    relayout(curve);
}

void TagStack::lookUp(const std::vector<std::uint64_t>& ids) {
    // One pass over the list for all of them: after a drop of thousands of files the newest lie at
    // its end, and looking each up alone walks the whole list every time.
    lookedUp_.clear();
    // An id that stays null was looked for and not found, which shownDeparture() reports as null.
    // Repeated ids share one entry, so the count taken next is of distinct ids.
    for (const std::uint64_t id : ids)
        lookedUp_.emplace(id, nullptr);
    std::size_t left = lookedUp_.size();
    for (const Departure& departure : model_.departures()) {
        if (left == 0) break;
        const auto found = lookedUp_.find(departure.id());
        // The first departure with an id wins; a second must not lower the count again, or the
        // pass could stop before the others are found.
        if (found == lookedUp_.end() || found->second) continue;
        found->second = &departure;
        --left;
    }
}

// During evaluate() this answers from the table, even when the answer is null; an id not in the
// table is looked up in the model.
const Departure* TagStack::shownDeparture(std::uint64_t id) const {
    const auto found = lookedUp_.find(id);
    return found != lookedUp_.end() ? found->second : model_.departure(id);
}

// Walks from the lowest child upwards, adding up heights. With a spacing of 10 and a lowest card
// 80 high, that card sits at 0 and the next one at 90.
void TagStack::relayout(const std::optional<Motion::Curve>& curve) {
    double bottom = 0;
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        Item& item = **it;
        const double height = extentOf(item.widget).content.height();
        const bool entering = item.bottom < 0;
        if (entering) {
            const Kind kind = kindFor(item, Phase::enter);
            // A child coming from below starts its own height under its place: the lowest card, 80
            // high, slides from -80 to 0. Other kinds start in place and only fade.
            item.bottom = kind == Kind::bottom && curve ? bottom - height : bottom;
        }
        // Entering has to count by itself: a new child's toBottom is already 0, so the lowest one
        // would otherwise seem not to have moved and would never fade in.
        const bool moved = item.toBottom != bottom || entering;
        item.toBottom = bottom;
        if (moved && curve) {
            animate(item, *curve);
        } else if (!item.animation) {
            // Without a curve a child at rest jumps to its place. One in motion carries on, and
            // its next frame already aims at the new toBottom.
            item.bottom = item.toBottom;
        }
        place(item);
        bottom += height + spacing;
    }
    sizeMayHaveChanged();
    update();
}

void TagStack::animate(Item& item, const Motion::Curve& curve) {
    if (item.animation) item.animation->stop();
    // The new motion starts from where the child is now and from its present opacity, so
    // interrupting an earlier one causes no jump.
    item.fromBottom = item.bottom;
    item.fromOpacity = item.opacity;
    auto* animation = Motion::animation(curve, false, 0.0, 1.0, this);
    item.animation = animation;
    // The handlers keep the key instead of the Item, which may be erased while the animation still
    // exists.
    const std::string key = item.key;
    connect(animation, &QVariantAnimation::valueChanged, this, [this, key](const QVariant& value) {
        Item* item = find(key);
        if (!item) return;
        const double p = value.toDouble();
        // From -80 to 0, p = 0.25 gives -60. A spring may pass 1: at p = 1.1 the child stands at
        // 8, above its place, while the opacity is held at 1.
        item->bottom = item->fromBottom + (item->toBottom - item->fromBottom) * p;
        item->opacity = std::clamp(item->fromOpacity + (1 - item->fromOpacity) * p, 0.0, 1.0);
        place(*item);
        sizeMayHaveChanged();
    });
    connect(animation, &QVariantAnimation::finished, this, [this, key, animation] {
        Item* item = find(key);
        // Only the child's current animation may settle it; by now a newer one may have taken over
        // under the same key.
        if (item && item->animation == animation) {
            item->bottom = item->toBottom;
            item->opacity = 1;
            item->animation = nullptr;
            place(*item);
        }
        sizeMayHaveChanged();
    });
    // Also when stopped early, by a newer move of the same child: a stopped animation never finishes.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void TagStack::place(Item& item) {
    QWidget* widget = item.widget;
    if (!widget) return;
    const auto [content, outset] = extentOf(widget);
    const int x = width() - padding - content.width();
    // Turns the distance from the bottom into a y from the top: in a column 300 high with a
    // padding of 20, a card 60 high at 90 lies at 300 - 20 - 90 - 60 = 130.
    const int y = int(std::lround(height() - padding - item.bottom - content.height()));
    // The shadow's room is added outside the content, so cards line up by their visible edges with
    // or without shadows.
    widget->setGeometry(QRect(QPoint(x, y), content).marginsAdded(outset));
    if (item.opacity < 1) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
        // place() runs on every frame of a motion, so the effect is made once and reused, then
        // removed when the child is fully opaque.
        if (!effect) {
            effect = new QGraphicsOpacityEffect(widget);
            widget->setGraphicsEffect(effect);
        }
        effect->setOpacity(item.opacity);
    } else if (widget->graphicsEffect()) {
        widget->setGraphicsEffect(nullptr);
    }
}

// The caller erases the item right afterwards, so whatever must outlast it goes into a ghost.
// Without a curve there is no ghost and the child is simply gone.
void TagStack::leave(Item& item, const std::optional<Motion::Curve>& curve) {
    const Kind kind = kindFor(item, Phase::leave);
    record({item.key, Phase::leave, kind, curve});
    if (item.animation) item.animation->stop();
    QWidget* widget = item.widget;
    if (!widget) return;
    // The widget lives on until its deferred deletion, and its countdown must not run out in that
    // time.
    if (auto* tag = qobject_cast<TagView*>(widget)) tag->stopCountdown();
    // A tag that comes and goes within one turn (hundreds of files arriving together) was never seen,
    // and one pushed out while still coming in was never seen whole: its picture is not taken, which
    // would cost a rendering and its memory for each of them.
    if (curve && isVisible() && !item.fresh && item.opacity >= 1) {
        auto ghost = std::make_unique<Ghost>();
        ghost->rect = QRectF(widget->geometry());
        ghost->kind = kind;
        const double ratio = devicePixelRatioF();
        ghost->picture = QPixmap((widget->size() * ratio));
        ghost->picture.setDevicePixelRatio(ratio);
        ghost->picture.fill(Qt::transparent);
        widget->setGraphicsEffect(nullptr);
        widget->render(&ghost->picture, QPoint(), QRegion(), QWidget::DrawChildren);
        auto* animation = Motion::animation(*curve, false, 0.0, 1.0, this);
        ghost->animation = animation;
        // The address stays good while ghosts_ grows, because the list holds pointers; the
        // finished handler below is what ends the ghost.
        Ghost* raw = ghost.get();
        connect(animation, &QVariantAnimation::valueChanged, this, [this, raw](const QVariant& value) {
            raw->progress = value.toDouble();
            update();
        });
        connect(animation, &QVariantAnimation::finished, this, [this, raw, animation] {
            std::erase_if(ghosts_, [raw](const auto& ghost) { return ghost.get() == raw; });
            animation->deleteLater();
            sizeMayHaveChanged();
            update();
        });
        ghosts_.push_back(std::move(ghost));
        animation->start();
    } else if (curve) {
        // Nothing on screen to watch leaving; its transition is still recorded as run.
        auto* animation = Motion::animation(*curve, false, 0.0, 1.0, this);
        // Without a picture it draws nothing, but it keeps isAnimating() true and its rectangle in
        // sizeHint() until the curve has run.
        auto ghost = std::make_unique<Ghost>();
        ghost->rect = QRectF(widget->geometry());
        ghost->kind = kind;
        ghost->animation = animation;
        Ghost* raw = ghost.get();
        connect(animation, &QVariantAnimation::finished, this, [this, raw, animation] {
            std::erase_if(ghosts_, [raw](const auto& ghost) { return ghost.get() == raw; });
            animation->deleteLater();
            sizeMayHaveChanged();
        });
        ghosts_.push_back(std::move(ghost));
        animation->start();
    }
    widget->hide();
    // Deletion waits for the event loop, so a call still running inside the widget can return
    // first.
    widget->deleteLater();
}

void TagStack::record(Transition transition) {
    // The latest ones only: the panel lives as long as the app, through thousands of tags.
    if (transitions_.size() >= transitionsKept) transitions_.erase(transitions_.begin());
    transitions_.push_back(std::move(transition));
}

void TagStack::sizeMayHaveChanged() {
    const int height = sizeHint().height();
    if (height != lastHintHeight_) {
        // Stored before the signal goes out, so a nested call compares against the new height and
        // does not announce it twice.
        lastHintHeight_ = height;
        updateGeometry();
        Q_EMIT sizeHintChanged();
    }
}

QSize TagStack::sizeHint() const {
    double top = 0;
    for (const auto& item : items_) {
        if (!item->widget) continue;
        const double h = extentOf(item->widget).content.height();
        // Covers both where a child is and where it is going, so neither is cut off: 60 high, now
        // at 120 and bound for 90, it needs 180, not 150.
        top = std::max({top, item->toBottom + h, item->bottom + h});
    }
    // A ghost's top is converted to a height above the bottom padding: in a column 300 high with a
    // padding of 20, a top at 130 counts as 150.
    for (const auto& ghost : ghosts_)
        top = std::max(top, height() - padding - ghost->rect.top());
    return {columnWidth, int(std::ceil(top)) + 2 * padding};
}

// The shadow margins are taken off, leaving the cards themselves; ghosts are not part of the
// region.
QRegion TagStack::cardsRegion() const {
    QRegion region;
    for (const auto& item : items_) {
        if (item->widget) region += item->widget->geometry().marginsRemoved(extentOf(item->widget).outset);
    }
    return region;
}

// Places are measured from the bottom edge, so a new height changes every child's y even though
// its bottom value stays the same.
void TagStack::resizeEvent(QResizeEvent*) {
    for (const auto& item : items_)
        place(*item);
}

// Ghosts are painted on the stack itself, and so beneath its child widgets: a card on its way out
// never covers a live one.
void TagStack::paintEvent(QPaintEvent*) {
    if (ghosts_.empty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const auto& ghost : ghosts_) {
        if (ghost->picture.isNull()) continue;
        const double p = ghost->progress;
        painter.save();
        painter.setOpacity(std::clamp(1 - p, 0.0, 1.0));
        const QRectF r = ghost->rect;
        switch (ghost->kind) {
        case Kind::fade:
            break;
        case Kind::bottom:
            painter.translate(0, p * r.height());
            break;
        case Kind::trailing:
            painter.translate(p * r.width(), 0);
            break;
        case Kind::shrink: {
            // Ends at a quarter of the size. At p = 0.5 the scale is 1 - 0.375 = 0.625 and the
            // picture has moved 110 left and 70 down.
            const double scale = 1 - 0.75 * std::clamp(p, 0.0, 1.0);
            painter.translate(-220 * p, 140 * p);
            // Moving the origin to the bottom left corner and back makes the picture shrink
            // towards that corner instead of the column's origin.
            painter.translate(r.bottomLeft());
            painter.scale(scale, scale);
            painter.translate(-r.bottomLeft());
            break;
        }
        }
        painter.drawPixmap(r.topLeft(), ghost->picture);
        painter.restore();
    }
}

void TagStack::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        for (const auto& item : items_) {
            auto* tag = qobject_cast<TagView*>(item->widget);
            if (tag && tag->hasDefaultAction()) {
                tag->activatePrimary();
                event->accept();
                return;
            }
        }
    }
    // Other keys, and Return when no tag has the default action, go to QWidget, which ignores the
    // event so that the parent can have it.
    QWidget::keyPressEvent(event);
}

} // namespace lumaro
