#include "Lumaro/Panels/TagPanel.h"

#include "Lumaro/Launch/ShellLog.h"
#include "LumaroUI/Look/Metrics.h"
#include "LumaroUI/Model/AppModel.h"
#include "LumaroUI/Screen/TagPanelFrame.h"
#include "LumaroUI/Tags/TagStack.h"

#include <QCursor>
#include <QEvent>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace lumaro {

TagPanel::TagPanel(AppModel& model, Scheduler& scheduler, const Appearance& appearance, Desktop desktop,
                   QWidget* parent)
    // Outside the window manager's care, like a notification: managed windows, however high their
    // layer, stay under a full-screen window that has the keyboard.
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint |
                          Qt::X11BypassWindowManagerHint),
      model_(model), scheduler_(scheduler), desktop_(std::move(desktop)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Never the active window, and Qt shows tooltips only in that one unless told otherwise.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // Without a compositor nothing blends the margins with the desktop: the window is cut to the cards.
    setAttribute(Qt::WA_TranslucentBackground, desktop_.compositor);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Lumaro Tags"));
    if (!desktop_.pointer) desktop_.pointer = [] { return QCursor::pos(); };

    stack_ = new TagStack(model, scheduler, appearance, this);
    stack_->setShadows(desktop_.compositor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);
    stack_->installEventFilter(this);

    // The stack hears the model first; the panel looks at what it draws on the next turn.
    for (auto signal : {&AppModel::tagIDsChanged, &AppModel::learnedChanged, &AppModel::autoOfferChanged,
                        &AppModel::boardOpenChanged})
        connect(&model, signal, this, [this] { update(); });
    connect(stack_, &TagStack::sizeHintChanged, this, [this] { update(); });
    update();
}

TagPanel::~TagPanel() = default;

bool TagPanel::hasContent() const {
    return !stack_->items().empty();
}

void TagPanel::setAppearance(const Appearance& appearance) {
    stack_->setAppearance(appearance);
}

std::optional<QRect> TagPanel::frameFor(const ActiveScreen::Layout& layout, QPoint pointer, QSize fitting,
                                        std::optional<QRect> board) {
    const auto index =
        ActiveScreen::pick(layout.screens, layout.flip.toScreen(QPointF(pointer)), layout.primary);
    if (!index) return std::nullopt;
    const ScreenRect frame =
        tagPanelFrame(layout.screens[*index].visible, {double(fitting.width()), double(fitting.height())});
    const QRect corner = layout.flip.toWindowPixels(frame);
    if (!board || !corner.intersects(*board)) return corner;

    // The strips of the visible frame above, below, left and right of the board.
    const QRect visible = layout.flip.toWindowPixels(layout.screens[*index].visible);
    const QRect strips[] = {
        QRect(QPoint(visible.left(), visible.top()), QPoint(visible.right(), board->top() - 1)),
        QRect(QPoint(visible.left(), board->bottom() + 1), QPoint(visible.right(), visible.bottom())),
        QRect(QPoint(visible.left(), visible.top()), QPoint(board->left() - 1, visible.bottom())),
        QRect(QPoint(board->right() + 1, visible.top()), QPoint(visible.right(), visible.bottom())),
    };
    const auto area = [](const QRect& r) { return qint64(r.width()) * r.height(); };
    const QRect* best = nullptr;
    bool bestHolds = false;
    for (const QRect& strip : strips) {
        if (strip.isEmpty()) continue;
        const bool holds = strip.width() >= fitting.width() && strip.height() >= fitting.height();
        if (!best || (holds && !bestHolds) || (holds == bestHolds && area(strip) > area(*best))) {
            best = &strip;
            bestHolds = holds;
        }
    }
    if (!best) return corner; // a board over the whole screen leaves no room anywhere
    const int width = std::min(corner.width(), best->width());
    const int height = std::min(corner.height(), best->height());
    return QRect(best->right() - width + 1, best->bottom() - height + 1, width, height);
}

void TagPanel::update() {
    if (updateQueued_) return;
    updateQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        updateQueued_ = false;
        stack_->flush();
        hide_.cancel();
        if (hasContent()) {
            place();
            return;
        }
        if (isVisible())
            hide_ = ScheduledTask(scheduler_, scheduler_.after(hideDelay, [this] {
                hide_.release();
                shrink_.cancel();
                hide();
            }));
    });
}

void TagPanel::place() {
    const QSize fitting = stack_->sizeHint();
    const auto board = desktop_.openBoard ? desktop_.openBoard() : std::nullopt;
    const auto frame = frameFor(desktop_.layout(), desktop_.pointer(), fitting, board);
    if (!frame) return;
    if (frame->height() < height() && isVisible()) {
        // The cards leave with an animation; the window follows once it has run.
        shrink_ = ScheduledTask(scheduler_, scheduler_.after(shrinkDelay, [this, target = *frame] {
            shrink_.release();
            setGeometry(target);
            applyInputShape();
        }));
    } else {
        shrink_.cancel();
        setGeometry(*frame);
    }
    if (!isVisible()) {
        show();
        if (desktop_.shown) desktop_.shown(*this);
    }
    applyInputShape();
}

bool TagPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == stack_ && (event->type() == QEvent::Paint || event->type() == QEvent::Resize))
        applyInputShape();
    if (watched == stack_ && event->type() == QEvent::Paint && ShellLog::tracesDrawing()) traceDrawnTags();
    return QWidget::eventFilter(watched, event);
}

QRegion TagPanel::outline(const QRegion& cards) {
    QRegion out;
    for (const QRect& card : cards) {
        QPainterPath path;
        path.addRoundedRect(QRectF(card), Metrics::radiusCard, Metrics::radiusCard);
        out += QRegion(path.toFillPolygon().toPolygon());
    }
    // An empty mask would show the whole window; a region beside it shows none of it.
    return out.isEmpty() ? QRegion(-1, -1, 1, 1) : out;
}

void TagPanel::traceDrawnTags() {
    std::vector<std::uint64_t> shown = stack_->shownTags();
    for (const std::uint64_t id : shown) {
        if (std::ranges::find(drawnTags_, id) == drawnTags_.end()) ShellLog::tagDrawn(id);
    }
    drawnTags_ = std::move(shown);
}

void TagPanel::applyInputShape() {
    if (!isVisible()) return;
    const QRegion cards = stack_->cardsRegion().translated(stack_->pos());
    if (cards == shape_) return;
    shape_ = cards;
    if (!desktop_.compositor) setMask(outline(cards));
    if (desktop_.inputShape) desktop_.inputShape(*this, cards);
}

} // namespace lumaro
