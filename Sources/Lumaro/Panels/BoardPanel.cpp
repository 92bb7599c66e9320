#include "Lumaro/Panels/BoardPanel.h"

#include "Lumaro/Panels/PreviewWindow.h"
#include "LumaroUI/Board/BoardMetrics.h"
#include "LumaroUI/Board/BoardShape.h"
#include "LumaroUI/Board/BoardView.h"
#include "LumaroUI/Model/AppModel.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <utility>

namespace lumaro {
namespace {

// Until the first real placement: the bottom edge of a common screen.
BoardPlacement startPlacement() {
    const ScreenRect screen{0, 0, 1440, 900};
    return BoardPlacement(BoardEdge::bottom, screen, screen);
}

std::optional<AppModel::BoardKey> boardKey(int key) {
    switch (key) {
    case Qt::Key_Up:
        return AppModel::BoardKey::up;
    case Qt::Key_Down:
        return AppModel::BoardKey::down;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return AppModel::BoardKey::enter;
    case Qt::Key_Space:
        return AppModel::BoardKey::space;
    case Qt::Key_Escape:
        return AppModel::BoardKey::escape;
    default:
        return std::nullopt;
    }
}

bool editsText(const QWidget* widget) {
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

} // namespace

BoardPanel::BoardPanel(AppModel& model, Desktop desktop, QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      model_(model), desktop_(std::move(desktop)), placement_(startPlacement()),
      seenPosition_(model.settings().boardPosition), seenPause_(model.settings().pausedUntil) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The closed tab never becomes the active window, and Qt shows tooltips only in that one.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setAttribute(Qt::WA_TranslucentBackground, desktop_.compositor);
    setWindowTitle(QStringLiteral("Lumaro Board"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuildView();

    connect(&model_, &AppModel::boardOpenChanged, this, [this] {
        if (!model_.boardOpen() && previewing_) preview(std::nullopt);
        scheduleRefresh();
    });
    connect(&model_, &AppModel::departuresChanged, this, [this] { scheduleRefresh(); });
    connect(&model_, &AppModel::stateChanged, this, [this] {
        // Only a new position or pause state re-places the board; the rest is the view's business.
        const LumaroSettings& settings = model_.settings();
        if (settings.boardPosition == seenPosition_ && settings.pausedUntil == seenPause_) return;
        seenPosition_ = settings.boardPosition;
        seenPause_ = settings.pausedUntil;
        scheduleRefresh();
    });
    const auto watchScreen = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, [this] { scheduleRefresh(); });
        connect(screen, &QScreen::availableGeometryChanged, this, [this] { scheduleRefresh(); });
    };
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this, watchScreen](QScreen* screen) {
        watchScreen(screen);
        scheduleRefresh();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, [this] { scheduleRefresh(); });
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this] { scheduleRefresh(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive || !previewing_ || isActiveWindow()) return;
        preview(std::nullopt);
        model_.setBoardOpen(false);
    });
    qApp->installEventFilter(this);
    scheduleRefresh();
}

BoardPanel::~BoardPanel() {
    if (qApp) qApp->removeEventFilter(this);
    delete previewWindow_;
}

QPoint BoardPanel::pointer() const {
    return desktop_.pointer ? desktop_.pointer() : QCursor::pos();
}

bool BoardPanel::shouldShow() const {
    // Without a tray the tab carries the tray's menu, so it stays on screen with nothing waiting.
    return model_.boardOpen() || model_.boardingCount() > 0 || tabMenu_ != nullptr;
}

void BoardPanel::setScheme(ColorScheme scheme) {
    const Palette* pal = &Palette::of(scheme);
    if (pal == pal_) return;
    pal_ = pal;
    rebuildView();
}

void BoardPanel::setReduceMotion(bool reduce) {
    if (reduce == reduceMotion_) return;
    reduceMotion_ = reduce;
    rebuildView();
}

void BoardPanel::setTabMenu(QMenu* menu) {
    tabMenu_ = menu;
    if (view_) view_->setTabMenu(menu);
    scheduleRefresh();
}

void BoardPanel::rebuildView() {
    if (view_) {
        // The old view may be inside its own mouse handler; it goes once that has returned.
        layout()->removeWidget(view_);
        view_->hide();
        view_->removeEventFilter(this);
        view_->deleteLater();
    }
    BoardViewSetup setup{.edge = placement_.edge,
                         .attached = placement_.attached,
                         .listHeight = placement_.listHeight,
                         .margins = placement_.margins,
                         .onMove =
                             [this, alive = QPointer<BoardPanel>(this)](BoardMove step) {
                                 QTimer::singleShot(0, this, [alive, step] {
                                     if (alive) alive->move(step);
                                 });
                             },
                         .pal = pal_,
                         .shadow = desktop_.compositor,
                         .reduceMotion = reduceMotion_};
    BoardCommands commands = BoardCommands::basic(model_);
    commands.selectAllWaiting = [this] { model_.selectAllWaiting(); };
    commands.undoLast = [this] { model_.undoLast(); };
    commands.undo = [this](const UndoTarget& target) { model_.undo(target); };
    commands.moveAll = [this] { model_.moveAll(); };
    commands.keepSelected = [this] { model_.keepSelected(); };
    commands.archiveSelected = [this] { model_.archiveSelected(); };
    commands.boardSelected = [this] { model_.boardSelected(); };
    view_ = new BoardView(model_, std::move(setup), std::move(commands), this);
    if (tabMenu_) view_->setTabMenu(tabMenu_);
    view_->installEventFilter(this);
    layout()->addWidget(view_);
    view_->show(); // a child made after the window showed stays hidden otherwise
    shape_ = QRegion();
}

void BoardPanel::scheduleRefresh() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        if (refreshQueued_) refresh();
    });
}

void BoardPanel::refresh() {
    refreshQueued_ = false;
    const ActiveScreen::Layout screens = desktop_.layout();
    flip_ = screens.flip;
    const ScreenPoint at = flip_.toScreen(QPointF(pointer()));
    const auto index = ActiveScreen::pick(screens.screens, at, screens.primary);
    if (!index) {
        hide();
        return;
    }
    const ScreenFrames screen = screens.screens[*index];
    const BoardPosition position = model_.settings().boardPosition;

    const BoardPlacement next =
        grab_ ? BoardPlacement::dragging(BoardPlacement::nearestEdge(at, screen.visible), screen.visible)
              : BoardPlacement(position.edge, screen.frame, screen.visible);
    const bool newShape = next.edge != placement_.edge || next.attached != placement_.attached ||
                          next.margins != placement_.margins || next.listHeight != placement_.listHeight;
    placement_ = next;
    if (newShape) rebuildView();

    if (!shouldShow()) {
        if (wasOpen_) handBackKeyboard();
        wasOpen_ = false;
        hide();
        return;
    }

    view_->refreshNow();
    // A hidden window lays nothing out on its own: a view that turned from open board to tab while
    // hidden would keep the open board's fixed size, and the tab would come back in a window that big.
    if (QLayout* own = view_->layout()) own->activate();
    layout()->activate();
    const QSize fitting = view_->sizeHint();
    const ScreenSize size{double(fitting.width()), double(fitting.height())};
    ScreenRect frame;
    if (!grab_) {
        frame = placement_.windowFrame(size, position.offset, screen.frame, screen.visible);
    } else {
        const ScreenRect board = placement_.boardRect({0, 0, size.width, size.height});
        const auto clamp = [](double value, double half) { return std::min(std::max(value, -half), half); };
        const ScreenPoint middle{at.x - clamp(grab_->dx, board.width / 2),
                                 at.y - clamp(grab_->dy, board.height / 2)};
        frame = placement_.windowFrame(size, middle, screen.visible);
    }
    const bool open = model_.boardOpen();
    // Given back before the window is shown again as the tab, while it still has the keyboard.
    if (!open && wasOpen_) {
        handBackKeyboard();
        if (view_->isAncestorOf(QApplication::focusWidget())) QApplication::focusWidget()->clearFocus();
    }
    setGeometry(flip_.toWindowPixels(frame));
    acceptKeyboard(open);
    if (desktop_.floatingTab && !floatAsTab(!open)) {
        wasOpen_ = open;
        return;
    }

    if (!isVisible()) {
        show();
        if (desktop_.shown) desktop_.shown(*this);
    }
    applyInputShape();

    if (open) {
        if (!wasOpen_ && desktop_.keyboardWindow) {
            keyboardWasIn_ = desktop_.keyboardWindow();
            if (keyboardWasIn_ == std::uint32_t(winId())) keyboardWasIn_.reset();
        }
        raise();
        activateWindow();
        if (!view_->isAncestorOf(QApplication::focusWidget())) view_->setFocus(Qt::ActiveWindowFocusReason);
        if (!wasOpen_) Q_EMIT opened();
    } else {
        raise();
    }
    wasOpen_ = open;
    Q_EMIT raised();
}

std::optional<QRect> BoardPanel::openBoardFrame() const {
    if (!model_.boardOpen() || !isVisible() || !view_) return std::nullopt;
    return view_->boardRect().translated(view_->pos() + geometry().topLeft());
}

void BoardPanel::acceptKeyboard(bool accept) {
    // Like the tags, the closed tab never takes the keyboard, not even when clicked or dragged.
    if (QWindow* window = windowHandle()) {
        if (window->flags().testFlag(Qt::WindowDoesNotAcceptFocus) == accept)
            window->setFlag(Qt::WindowDoesNotAcceptFocus, !accept);
    } else {
        setWindowFlag(Qt::WindowDoesNotAcceptFocus, !accept);
    }
}

bool BoardPanel::floatAsTab(bool floating) {
    // The closed tab floats outside the window manager's care, like the tags: a managed window, however
    // high its layer, stays under a full-screen window that has the keyboard. The open board must take
    // the keyboard, so it is managed. The window manager reads the difference only when the window is
    // mapped, so a change shows the window anew, once the window manager has let go of it.
    QWindow* window = windowHandle();
    if (!window) {
        if (windowFlags().testFlag(Qt::X11BypassWindowManagerHint) != floating)
            setWindowFlag(Qt::X11BypassWindowManagerHint, floating);
        return true;
    }
    if (window->flags().testFlag(Qt::X11BypassWindowManagerHint) == floating) return true;
    if (isVisible()) hide();
    constexpr int mostWaits = 50; // 20 ms apart
    if (floating && desktop_.withdrawn && withdrawWaits_ < mostWaits && !desktop_.withdrawn(*this)) {
        ++withdrawWaits_;
        QTimer::singleShot(20, this, [this] { scheduleRefresh(); });
        return false;
    }
    withdrawWaits_ = 0;
    window->setFlag(Qt::X11BypassWindowManagerHint, floating);
    return true;
}

void BoardPanel::handBackKeyboard() {
    const std::optional<std::uint32_t> window = std::exchange(keyboardWasIn_, std::nullopt);
    // Only while the keyboard is still ours: a click elsewhere has already taken it there.
    const QWidget* active = QApplication::activeWindow();
    const bool ours = active != nullptr && (active == this || active == previewWindow_);
    if (!window || !desktop_.giveKeyboard || !ours) return;
    desktop_.giveKeyboard(*window, *this);
}

void BoardPanel::applyInputShape() {
    if (!isVisible() || !view_) return;
    const QRegion board(view_->boardRect().translated(view_->pos()));
    if (board == shape_) return;
    shape_ = board;
    // Without a compositor the margins cannot be transparent, so the window is cut to the board.
    if (!desktop_.compositor) {
        const BoardShape outline{24, BoardMetrics::flare, view_->setup().attached, view_->setup().edge};
        const QPolygonF polygon = outline.path(QRectF(view_->boardRect())).toFillPolygon();
        setMask(QRegion(polygon.toPolygon()).translated(view_->pos()));
    }
    if (desktop_.inputShape) desktop_.inputShape(*this, board);
}

void BoardPanel::move(BoardMove step) {
    const ScreenPoint at = flip_.toScreen(QPointF(pointer()));
    const ScreenRect window = flip_.toScreen(QRectF(geometry()));
    if (step == BoardMove::changed) {
        if (!grab_) {
            const ScreenRect board = placement_.boardRect(window);
            grab_ = ScreenOffset{at.x - board.midX(), at.y - board.midY()};
        }
        refresh();
        return;
    }
    if (!grab_) return;
    const ScreenRect board = placement_.boardRect(window);
    grab_.reset();
    const ActiveScreen::Layout screens = desktop_.layout();
    if (const auto index = ActiveScreen::pick(screens.screens, at, screens.primary)) {
        const ScreenFrames screen = screens.screens[*index];
        const BoardEdge edge = BoardPlacement::nearestEdge(at, screen.visible);
        const double offset = BoardPlacement::offset({board.midX(), board.midY()}, edge, screen.frame);
        model_.update(
            [&](LumaroSettings& settings) { settings.boardPosition = BoardPosition(edge, offset); });
    }
    refresh();
}

bool BoardPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::LayoutRequest) {
        scheduleRefresh();
    } else if (event->type() == QEvent::Resize && watched == view_) {
        applyInputShape();
        if (model_.boardOpen() && isVisible()) Q_EMIT frameChanged();
    } else if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        QWidget* window = widget->window();
        // A key travels up from the focus widget through its parents; only its first stop counts.
        const QWidget* first = window->focusWidget() ? window->focusWidget() : window;
        if (widget == first && (window == this || window == previewWindow_))
            return handleKey(*widget, *static_cast<QKeyEvent*>(event));
    } else if (event->type() == QEvent::MouseMove && grab_) {
        // The view that began the drag may have been replaced by one for the new edge, which never
        // saw the press; the panel follows the pointer itself.
        scheduleRefresh();
    } else if (event->type() == QEvent::MouseButtonRelease && grab_ &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // A release the view never saw (it was replaced while dragging) still ends the drag.
        QTimer::singleShot(0, this, [this] { move(BoardMove::ended); });
    }
    return QWidget::eventFilter(watched, event);
}

bool BoardPanel::handleKey(QWidget& receiver, QKeyEvent& event) {
    const bool fromPreview = receiver.window() == previewWindow_;
    if (event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (!fromPreview && editsText(&receiver)) return false;
    const auto key = boardKey(event.key());
    if (!key) return false;
    if (event.isAutoRepeat() && (*key == AppModel::BoardKey::enter || *key == AppModel::BoardKey::space))
        return model_.focusedDeparture().has_value() || previewing_;
    if (model_.handleBoardKey(*key)) return true;
    if (fromPreview && (*key == AppModel::BoardKey::escape || *key == AppModel::BoardKey::space)) {
        preview(std::nullopt);
        return true;
    }
    // Escape with no preview to close: the selection goes first, then the board.
    if (!fromPreview && *key == AppModel::BoardKey::escape && model_.boardOpen()) {
        view_->cancel();
        return true;
    }
    return false;
}

void BoardPanel::preview(const std::optional<std::string>& path) {
    if (!path) {
        if (previewWindow_ && previewWindow_->isVisible()) previewWindow_->hide();
        previewEnded();
        return;
    }
    if (!previewWindow_) {
        previewWindow_ = new PreviewWindow();
        connect(previewWindow_, &PreviewWindow::closed, this, [this] {
            if (previewing_) previewEnded();
        });
    }
    const bool wasShown = previewWindow_->isVisible();
    // Set first: the preview taking the keyboard must not close the board.
    const bool was = std::exchange(previewing_, true);
    if (!previewWindow_->showFile(*path)) {
        previewing_ = was;
        if (wasShown) preview(std::nullopt);
        return;
    }
    if (!wasShown) {
        // Centred over the board's screen, above the board.
        const QRect board = geometry();
        QRect frame = previewWindow_->frameGeometry();
        frame.moveCenter(QGuiApplication::screenAt(board.center())
                             ? QGuiApplication::screenAt(board.center())->availableGeometry().center()
                             : board.center());
        previewWindow_->move(frame.topLeft());
    }
}

void BoardPanel::previewEnded() {
    previewing_ = false;
    if (model_.boardOpen() && isVisible() && !isActiveWindow()) activateWindow();
}

void BoardPanel::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (model_.boardOpen() && isVisible()) Q_EMIT frameChanged();
}

void BoardPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (model_.boardOpen() && isVisible()) Q_EMIT frameChanged();
}

void BoardPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) focusLost();
}

void BoardPanel::focusLost() {
    if (previewing_ || choosing_ || model_.keepBoardOpen() || model_.needsWelcome() || !model_.boardOpen())
        return;
    model_.setBoardOpen(false);
}

} // namespace lumaro
