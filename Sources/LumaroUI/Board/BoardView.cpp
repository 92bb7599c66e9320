/*
 * Keeps a tree of widgets in step with the model while rebuilding as little of it as it can. Model
 * signals go through scheduleRefresh to refreshNow, which takes a snapshot of the model, compares
 * it with the one the present widgets were built from, and replaces the whole sheet, the header's
 * middle, the body or just the footer. The snapshot is stored before anything is built, because
 * the footer builders read their counts from it. Clicks and shortcuts change the model or run a
 * command, and the result comes back through the same signals. The outline and its shadow are
 * painted underneath the child widgets.
 */
#include "LumaroUI/Board/BoardView.h"

#include "LumaroCore/Common/Wording.h"
#include "LumaroCore/Facts/PathLabel.h"
#include "LumaroCore/Planning/PlannerNames.h"
#include "LumaroUI/Board/BoardChrome.h"
#include "LumaroUI/Board/BoardList.h"
#include "LumaroUI/Board/BoardPlacement.h"
#include "LumaroUI/Board/BoardShape.h"
#include "LumaroUI/Board/DepartedList.h"
#include "LumaroUI/Board/DeparturesList.h"
#include "LumaroUI/Board/RoutesList.h"
#include "LumaroUI/Board/WelcomeCard.h"
#include "LumaroUI/Look/FlapText.h"
#include "LumaroUI/Look/Font.h"
#include "LumaroUI/Look/FooterButton.h"
#include "LumaroUI/Look/Motion.h"
#include "LumaroUI/Look/TextButton.h"
#include "LumaroUI/Model/AppModel.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace lumaro {

// The model values the widgets on screen were built from. A footer that depends on a new model
// value needs a field for it here, or a change in that value alone will not rebuild it.
struct BoardView::Shown {
    bool open = false;
    bool welcomed = false;
    AppModel::Tab tab = AppModel::Tab::departures;
    bool banner = false;
    bool selectionBar = false;
    std::optional<std::string> notice;
    bool noticeUndo = false;
    // This count is taken even while the board is closed; the four below it stay at zero until the
    // board is open.
    std::int64_t older = 0;
    std::int64_t movable = 0;
    std::int64_t selected = 0;
    std::int64_t selectedMovable = 0;
    std::int64_t waiting = 0;
    // A focused waiting file takes Return from the footer's primary button.
    bool focusedWaiting = false;
    // The names are kept and not just the banner flag, so that one folder replacing another in the
    // list still rebuilds the body.
    std::vector<std::string> inaccessible;
    std::size_t alerts = 0;
    bool operator==(const Shown&) const = default;
};

namespace {

// Peak strengths of the shadow, as alpha out of 255: 0.16 gives 40 and 0.55 gives 140 after
// truncation. paintEvent scales them down for each ring.
const QColor shadowLight(0, 0, 0, int(0.16 * 255));
const QColor shadowDark(0, 0, 0, int(0.55 * 255));

QLabel* brand(const Palette& pal, QWidget* parent) {
    QFont font = Font::board(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2.4);
    auto* l = plainLabel(QStringLiteral("LUMARO"), font, pal.meta(), parent);
    l->setAccessibleName(QString());
    return l;
}

// Away from the edge opens, toward it closes.
std::string_view chevron(BoardEdge edge, bool away) {
    // On the bottom edge the closed tab asks with away = true and gets chevron.up, while the open
    // sheet's close button asks with false and gets chevron.down. The return after the switch is
    // reached only by a value outside the four edges.
    switch (edge) {
    case BoardEdge::bottom:
        return away ? "chevron.up" : "chevron.down";
    case BoardEdge::top:
        return away ? "chevron.down" : "chevron.up";
    case BoardEdge::left:
        return away ? "chevron.right" : "chevron.left";
    case BoardEdge::right:
        return away ? "chevron.left" : "chevron.right";
    }
    return "chevron.up";
}

// The footer's plain words, with a pointing hand to show they take clicks.
TextButton* linkButton(const QString& title, const QFont& font, QColor color, int padding, QWidget* parent) {
    auto* button = new TextButton(title, font, color, QSize(padding, 2), 0, parent);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

BoardView::BoardView(AppModel& model, BoardViewSetup setup, BoardCommands commands, QWidget* parent)
    : QWidget(parent), model_(model), setup_(std::move(setup)), commands_(std::move(commands)),
      shown_(std::make_unique<Shown>()) {
    setAttribute(Qt::WA_TranslucentBackground);
    if (!commands_.selectAllWaiting || !commands_.moveAll) {
        const BoardCommands basic = BoardCommands::basic(model_);
        if (!commands_.selectAllWaiting) commands_.selectAllWaiting = basic.selectAllWaiting;
        if (!commands_.moveAll) commands_.moveAll = basic.moveAll;
        if (!commands_.boardSelected) commands_.boardSelected = basic.boardSelected;
        if (!commands_.archiveSelected) commands_.archiveSelected = basic.archiveSelected;
        if (!commands_.keepSelected) commands_.keepSelected = basic.keepSelected;
    }
    margins_ = setup_.margins.value_or(BoardPlacement::standardMargins(setup_.edge, setup_.attached));
    const double padAlong = 18;
    const bool side = setup_.edge.isSide();
    layout_ = new QVBoxLayout(this);
    layout_->setSpacing(0);
    // The 18 is added at the two ends that lie along the edge: left and right on a top or bottom
    // edge, top and bottom on a side edge. boardRect leaves out the margins alone, so the painted
    // outline runs 18 past the content at both ends. With a leading margin of 10 on the bottom
    // edge, the content starts at 28 and the outline at 10.
    layout_->setContentsMargins(
        int(margins_.leading + (side ? 0 : padAlong)), int(margins_.top + (side ? padAlong : 0)),
        int(margins_.trailing + (side ? 0 : padAlong)), int(margins_.bottom + (side ? padAlong : 0)));
    // The view takes its size from the layout's size hint and cannot be resized otherwise, so
    // swapping the tab for the sheet is what makes it grow or shrink.
    layout_->setSizeConstraint(QLayout::SetFixedSize);

    closeKey_ = new QShortcut(QKeySequence(QStringLiteral("Ctrl+W")), this);
    closeKey_->setContext(Qt::WindowShortcut);
    connect(closeKey_, &QShortcut::activated, this, [this] { model_.setBoardOpen(false); });
    selectAllKey_ = new QShortcut(QKeySequence(QStringLiteral("Ctrl+A")), this);
    selectAllKey_->setContext(Qt::WindowShortcut);
    // Ctrl+A also works from the Routes tab, so it first goes to Departures, the one tab where
    // refreshNow lets the selection bar appear.
    connect(selectAllKey_, &QShortcut::activated, this, [this] {
        model_.setTab(AppModel::Tab::departures);
        commands_.selectAllWaiting();
    });
    undoKey_ = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Z")), this);
    undoKey_->setContext(Qt::WindowShortcut);
    connect(undoKey_, &QShortcut::activated, this, [this] {
        // The constructor gives undoLast no default, and calling an empty std::function throws, so
        // it is tested first.
        if (commands_.undoLast) commands_.undoLast();
    });

    // The signals in this list must share one signature, as the loop deduces a single pointer type
    // for them. The animation they carry is ignored here; a burst of them ends in one refresh.
    for (auto signal : {&AppModel::stateChanged, &AppModel::departuresChanged, &AppModel::boardOpenChanged,
                        &AppModel::tabChanged, &AppModel::selectionChanged, &AppModel::focusedChanged,
                        &AppModel::noticeChanged, &AppModel::noticeUndoChanged, &AppModel::olderWithIdeasChanged,
                        &AppModel::inaccessibleChanged, &AppModel::alertsChanged}) {
        connect(&model_, signal, this, [this](Animation) { scheduleRefresh(); });
    }
    // The search text is not part of the snapshot, so it is passed to the field directly. Typing
    // comes back here through setSearch with the text the field already holds, and the comparison
    // then leaves the field alone instead of rewriting it under the user's cursor.
    connect(&model_, &AppModel::searchChanged, this, [this](Animation) {
        if (search_ && search_->text() != QString::fromStdString(model_.search())) {
            search_->setText(QString::fromUtf8(model_.search()));
        }
    });
    shown_->open = !model_.boardOpen(); // forces the first build
    refreshNow();
}

// Defined here because destroying the unique_ptr to Shown needs the complete type, which the
// header only declares.
BoardView::~BoardView() = default;

QString BoardView::countWord(const AppModel& model) {
    // The first state that applies wins, in the order paused, failed, moving, waiting. With 2
    // failed files while others are moving the word is "2 FAILED", and a paused board says so
    // whatever its counts are.
    if (model.isPaused()) return QStringLiteral("PAUSED");
    if (const auto failed = model.failedCount(); failed >= 1)
        return QString::number(failed) + QStringLiteral(" FAILED");
    if (model.movingCount() > 0) return QStringLiteral("MOVING");
    const auto waiting = model.boardingCount();
    if (waiting == 0) return QStringLiteral("ALL CLEAR");
    return QString::number(waiting) + QStringLiteral(" WAITING");
}

QColor BoardView::countColor(const AppModel& model, const Palette& pal) {
    // Tested in the same order as countWord so that word and colour agree. Moving has no colour of
    // its own: "MOVING" is amber while files are still boarding and otherwise takes the quiet meta
    // colour.
    if (model.isPaused()) return pal.meta();
    if (model.failedCount() > 0) return pal.alert();
    if (model.boardingCount() > 0) return pal.amber();
    return pal.meta();
}

QString BoardView::title(const AppModel& model) {
    // Until the user has been welcomed the tab does not matter, matching rebuildBody, which then
    // shows the welcome card in place of a list.
    if (!model.state().welcomed) return QStringLiteral("Welcome");
    switch (model.tab()) {
    case AppModel::Tab::departures:
        return QStringLiteral("Departures");
    case AppModel::Tab::departed:
        return QStringLiteral("Departed");
    case AppModel::Tab::routes:
        return QStringLiteral("Routes");
    }
    return {};
}

QRect BoardView::boardRect() const {
    // Uses the same truncation to int as the layout's margins in the constructor, so the painted
    // outline and the content cannot drift apart by a pixel.
    return rect().adjusted(int(margins_.leading), int(margins_.top), -int(margins_.trailing),
                           -int(margins_.bottom));
}

void BoardView::setTabMenu(QMenu* menu) {
    // Held in a QPointer and not owned, so tabMenu returns null once the menu has been destroyed
    // elsewhere.
    tabMenu_ = menu;
}

QMenu* BoardView::tabMenu() const {
    return tabMenu_;
}

void BoardView::cancel() {
    // With files selected, the first call only clears the selection and a second one closes the
    // board. The close button and Escape in the search field both come here, and updateClose words
    // the button to match.
    if (!model_.selection().empty()) {
        model_.setSelection({});
    } else {
        model_.setBoardOpen(false);
    }
}

void BoardView::scheduleRefresh() {
    // Several signals in one turn of the event loop share a single refresh. The delay also means
    // that a button whose click changed the model is not deleted by the rebuild while its own
    // click is still being handled. The timer is bound to this view, so nothing runs after the
    // view is gone.
    if (refreshPending_) return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] { refreshNow(); });
}

void BoardView::reportMove(std::optional<BoardMove> move) {
    if (move && setup_.onMove) setup_.onMove(*move);
}

void BoardView::refreshNow() {
    // Cleared before any work, so a signal raised during the refresh can schedule another. If
    // refreshNow was called directly while a timer was pending, the timer still fires, finds an
    // equal snapshot and rebuilds nothing.
    refreshPending_ = false;
    Shown now;
    now.open = model_.boardOpen();
    now.welcomed = model_.state().welcomed;
    now.tab = model_.tab();
    now.inaccessible = model_.inaccessible();
    now.alerts = model_.alerts().size();
    now.banner = !now.inaccessible.empty();
    now.selectionBar = now.tab == AppModel::Tab::departures && !model_.selection().empty();
    now.notice = model_.notice();
    now.noticeUndo = model_.noticeUndo().has_value();
    now.older = std::int64_t(model_.olderWithIdeas().size());
    // Only the open board shows these; opening it builds it afresh from them. While it is closed a
    // drop of thousands of files must not count them all again for every turn.
    if (now.open) {
        now.movable = movableCount(model_);
        now.selected = selectedCount(model_);
        now.selectedMovable = selectedMovable(model_);
        now.waiting = model_.boardingCount();
        now.focusedWaiting = model_.focusedDeparture().has_value();
    }
    // The old snapshot is copied for the comparisons below, and the new one is stored before any
    // build because rebuildFooter, buildTabBar and buildSelectionBar read it.
    const Shown before = *shown_;
    *shown_ = now;
    if (before.open != now.open) {
        // A search belongs to one look at the history: the board opens again on the whole of it.
        if (!now.open && !model_.search().empty()) model_.setSearch({});
        now.open ? buildOpen() : buildClosed();
    } else if (now.open) {
        // The heading sits outside the middle part of the header, so it is given its new text in
        // place while the middle is built again.
        if (before.welcomed != now.welcomed || before.tab != now.tab) {
            rebuildMiddle();
            if (auto* heading = header_->findChild<QLabel*>(QStringLiteral("title"))) {
                heading->setText(title(model_));
            }
        }
        // rebuildBody ends by building the footer too, hence the else. A difference in anything
        // else, such as a notice or a count, replaces the footer alone and leaves the list widget,
        // with its scroll position, untouched.
        if (before.welcomed != now.welcomed || before.tab != now.tab ||
            before.inaccessible != now.inaccessible || before.alerts != now.alerts) {
            rebuildBody();
        } else if (before != now) {
            rebuildFooter();
        }
    }
    // These run on every refresh, even when the snapshots are equal: the paused, failed and moving
    // states are not in the snapshot, yet they change the count's word and colour.
    updateCount();
    updateShortcuts();
    updateClose();
    update();
}

void BoardView::updateClose() {
    // The QPointer becomes null when the sheet holding the button is deleted, so a closed board
    // stops here.
    if (!close_) return;
    const bool selecting = !model_.selection().empty();
    close_->setToolTip(selecting ? QStringLiteral("Clear selection (Esc)") : QStringLiteral("Close (Esc)"));
    close_->setAccessibleName(selecting ? QStringLiteral("Clear selection") : QStringLiteral("Close board"));
}

void BoardView::updateCount() {
    const QString word = countWord(model_);
    const QColor color = countColor(model_, *setup_.pal);
    // Holds the closed tab's count or the header's, and is empty on the Departed tab and before
    // the welcome. These are plain pointers, so each builder that deletes a count must clear the
    // list as well.
    for (FlapText* count : counts_) {
        count->setText(word);
        count->setColor(color);
    }
    if (tab_) tab_->setAccessibleName(QStringLiteral("Open Lumaro board, ") + word.toLower());
}

void BoardView::updateShortcuts() {
    const bool open = model_.boardOpen();
    closeKey_->setEnabled(open);
    // On the Departed tab, which has the search field, Ctrl+A and Ctrl+Z are switched off and the
    // keys are left to the focused widget. Ctrl+W stays on in every tab of an open board.
    const bool history = model_.tab() == AppModel::Tab::departed;
    selectAllKey_->setEnabled(open && !history);
    undoKey_->setEnabled(open && !history);
}

void BoardView::buildClosed() {
    // Deleting the sheet deletes the header, body and footer inside it, so the plain pointers to
    // them are reset at once. Otherwise rebuildBody would later delete a body that no longer
    // exists.
    delete sheet_;
    sheet_ = nullptr;
    header_ = middle_ = body_ = footer_ = nullptr;
    search_ = nullptr;
    counts_.clear();
    const Palette& pal = *setup_.pal;
    auto* tab = new BoardTab(*this);
    tab_ = tab;
    const bool side = setup_.edge.isSide();
    tab->setFixedWidth(int(side ? BoardMetrics::sideTabWidth : BoardMetrics::tabWidth));
    auto* count = new FlapText(
        countWord(model_), {side ? 0 : 11, 12, countColor(model_, pal), FlapText::Alignment::trailing}, tab);
    counts_.push_back(count);
    auto* arrow = new SymbolLabel(chevron(setup_.edge, true), pal.meta(), tab);
    if (side) {
        auto* column = new QVBoxLayout(tab);
        column->setContentsMargins(0, 16, 0, 16);
        column->setSpacing(9);
        column->addWidget(brand(pal, tab), 0, Qt::AlignHCenter);
        column->addWidget(count, 0, Qt::AlignHCenter);
        column->addWidget(arrow, 0, Qt::AlignHCenter);
    } else {
        // Only the tab on a top or bottom edge has a fixed height. On a side edge the height
        // follows from the stacked name, count and arrow plus 16 at each end.
        tab->setFixedHeight(int(BoardMetrics::tabHeight));
        auto* row = new QHBoxLayout(tab);
        row->setContentsMargins(18, 0, 18, 0);
        row->setSpacing(12);
        row->addWidget(brand(pal, tab));
        row->addStretch(1);
        row->addWidget(count);
        row->addWidget(arrow);
    }
    tab->setToolTip(
        setup_.onMove ? QStringLiteral("Open the board (Ctrl+Alt+Space). Drag it to any edge of the screen.")
                      : QStringLiteral("Open the board (Ctrl+Alt+Space)"));
    // The tab takes the sheet's place, so the next buildOpen removes it with the same delete that
    // removes an open sheet here.
    sheet_ = tab;
    layout_->addWidget(tab);
    updateCount();
}

void BoardView::buildOpen() {
    // refreshNow comes here only when the board goes from closed to open or is first built, so
    // body_ and footer_ are null by now. The old sheet is the tab itself, which is why tab_ is
    // reset with it.
    delete sheet_;
    tab_ = nullptr;
    counts_.clear();
    const Palette& pal = *setup_.pal;
    sheet_ = new QWidget(this);
    sheet_->setFixedWidth(int(BoardMetrics::openWidth));
    auto* column = new QVBoxLayout(sheet_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new BoardHeader(*this);
    header->setParent(sheet_);
    header_ = header;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(22, 16, 22, 12);
    row->setSpacing(14);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(5);
    titles->addWidget(brand(pal, header));
    auto* heading = plainLabel(title(model_), Font::system(20, QFont::DemiBold), pal.text(), header);
    // refreshNow finds the heading by this name when the tab changes; renaming it here alone would
    // leave the old title standing.
    heading->setObjectName(QStringLiteral("title"));
    titles->addWidget(heading);
    row->addLayout(titles);
    row->addStretch(1);
    // A widget of its own, so rebuildMiddle can empty and refill it without touching the title or
    // the close button.
    middle_ = new QWidget(header);
    new QHBoxLayout(middle_);
    middle_->layout()->setContentsMargins(0, 0, 0, 0);
    row->addWidget(middle_);
    auto* close = new CloseButton(chevron(setup_.edge, false), pal.meta(), header);
    close->setObjectName(QStringLiteral("close"));
    close_ = close;
    connect(close, &QAbstractButton::clicked, this, &BoardView::cancel);
    row->addWidget(close);
    column->addWidget(header);
    // Both steps rely on what was just set: rebuildMiddle fills middle_, and rebuildBody adds to
    // the sheet's column, where the header must already be first.
    rebuildMiddle();
    rebuildBody();
    layout_->addWidget(sheet_);
}

void BoardView::rebuildMiddle() {
    const Palette& pal = *setup_.pal;
    // The pointers are dropped before the widgets they point to are deleted below, so a later
    // updateCount or searchChanged cannot reach a dead one.
    counts_.clear();
    search_ = nullptr;
    auto* row = static_cast<QHBoxLayout*>(middle_->layout());
    // takeAt hands over the layout item but not its widget, so both are deleted. For the spacing
    // between count and clock widget() is null, and deleting null does nothing.
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!model_.state().welcomed) {
        return;
    }
    if (model_.tab() == AppModel::Tab::departed) {
        search_ = new SearchField(pal, middle_);
        // The model's text goes in before edited is connected, so filling the field is not
        // reported back as typing.
        search_->setText(QString::fromUtf8(model_.search()));
        search_->setStatic(setup_.still);
        connect(search_, &SearchField::edited, this,
                [this](const QString& text) { model_.setSearch(text.toStdString()); });
        connect(search_, &SearchField::escaped, this, [this] { cancel(); });
        row->addWidget(search_);
        return;
    }
    auto* count = new FlapText(countWord(model_),
                               {11, 12, countColor(model_, pal), FlapText::Alignment::trailing}, middle_);
    counts_.push_back(count);
    row->addWidget(count);
    row->addSpacing(8);
    auto* clock = plainLabel(QString(), Font::board(15, QFont::Medium), pal.text(), middle_);
    clock->setAccessibleName(QString());
    // Hour and minute only: some locales' short format carries seconds too.
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    // A short format of "HH:mm:ss" becomes "HH:mm", and "HH.mm.ss" becomes "HH.mm"; one without
    // seconds passes unchanged.
    format.remove(QStringLiteral(":ss")).remove(QStringLiteral(".ss"));
    auto tick = [clock, format] { clock->setText(QLocale().toString(QTime::currentTime(), format)); };
    tick();
    // The timer is a child of the clock and stops with it when the middle is rebuilt. At one tick
    // every 20 seconds the minute shown lags by about that much at worst.
    auto* timer = new QTimer(clock);
    connect(timer, &QTimer::timeout, clock, tick);
    timer->start(20'000);
    row->addWidget(clock);
}

void BoardView::rebuildBody() {
    auto* column = static_cast<QVBoxLayout*>(sheet_->layout());
    delete body_;
    delete footer_;
    body_ = footer_ = nullptr;
    const Palette& pal = *setup_.pal;
    body_ = new QWidget(sheet_);
    auto* stack = new QVBoxLayout(body_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // The banners are paid for out of the list's height, so the open board stays the same size
    // when one appears: with a listHeight of 372, a banner 60 high leaves 312 for the list.
    int height = int(setup_.listHeight);
    if (!model_.alerts().empty()) {
        auto* banner = new AlertBanner(model_, pal, body_);
        stack->addWidget(banner);
        height -= banner->heightAt(int(BoardMetrics::openWidth));
    }
    // Before the welcome there is no list, no access banner and no footer; footer_ stays null.
    // Alerts are still shown above the card.
    if (!model_.state().welcomed) {
        stack->addWidget(new WelcomeCard(model_, pal, body_));
        column->addWidget(body_);
        return;
    }
    if (!model_.inaccessible().empty()) {
        stack->addWidget(new AccessBanner(model_, pal, body_));
        height -= AccessBanner::height;
    }
    auto now = setup_.now ? setup_.now : std::function<Date()>([] { return lumaro::now(); });
    ListFrame* list = nullptr;
    // Each tab must set the list, since it is used right after the switch; a new tab needs its own
    // case here.
    switch (model_.tab()) {
    case AppModel::Tab::departures:
        list = new DeparturesList(model_, now, pal, body_);
        break;
    case AppModel::Tab::departed:
        list = new DepartedList(model_, now, pal, body_);
        break;
    case AppModel::Tab::routes:
        list = new RoutesList(model_, pal, body_);
        break;
    }
    list->setStatic(setup_.still);
    // A fixed list area, clipped: the board's height never follows the list's length.
    auto* frame = new QWidget(body_);
    // Tall banners can use up more than the whole height, and the list area then shrinks to zero
    // instead of going negative.
    frame->setFixedHeight(std::max(height, 0));
    list->setParent(frame);
    // When drawn still, the list keeps its full natural height and the frame cuts off what does
    // not fit. Otherwise the layout added below sizes it to the frame and the list scrolls within
    // it.
    list->setGeometry(0, 0, int(BoardMetrics::openWidth), setup_.still ? list->sizeHint().height() : height);
    if (!setup_.still) {
        auto* fill = new QVBoxLayout(frame);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(list);
    }
    stack->addWidget(frame);
    column->addWidget(body_);
    rebuildFooter();
}

void BoardView::rebuildFooter() {
    // The footer is added at the end of the sheet's column, so the body must already be there;
    // rebuildBody therefore calls this last.
    if (!model_.state().welcomed || !sheet_) return;
    delete footer_;
    footer_ = shown_->selectionBar ? buildSelectionBar() : buildTabBar();
    static_cast<QVBoxLayout*>(sheet_->layout())->addWidget(footer_);
}

QWidget* BoardView::buildTabBar() {
    const Palette& pal = *setup_.pal;
    auto* bar = new Bar(pal, 4, sheet_);
    bar->setObjectName(QStringLiteral("tabBar"));
    for (const AppModel::Tab tab : AppModel::allTabs) {
        QString name = QString::fromLatin1(AppModel::rawValue(tab));
        // The tab's raw value doubles as its label with the first letter raised, so it must not be
        // empty.
        name[0] = name[0].toUpper();
        auto* button = new TabButton(name, tab == model_.tab(), pal, bar);
        connect(button, &QAbstractButton::clicked, this, [this, tab] { model_.setTab(tab); });
        bar->row()->addWidget(button);
    }
    bar->row()->addStretch(1);
    const bool departures = model_.tab() == AppModel::Tab::departures;
    // Once a notice has gone its text is forgotten, so the same words coming again later fade in
    // again.
    if (!model_.notice()) fadedNotice_.reset();
    if (const auto& notice = model_.notice()) {
        // The notice and its Undo as one piece, which fades in when a new notice comes.
        auto* holder = new QWidget(bar);
        holder->setObjectName(QStringLiteral("noticeStack"));
        auto* stack = new QHBoxLayout(holder);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(6);
        auto* text = plainLabel(QString(), Font::system(12.5), pal.meta(), holder);
        text->setObjectName(QStringLiteral("notice"));
        const QString full = QString::fromUtf8(*notice).replace(u'\n', u' ');
        // Cut in the middle at 380 pixels, so the start and the end of a long notice both stay
        // readable; the tool tip has the whole text.
        text->setText(QFontMetrics(text->font()).elidedText(full, Qt::ElideMiddle, 380));
        text->setToolTip(full.toHtmlEscaped());
        stack->addWidget(text);
        bar->row()->addWidget(holder);
        // The footer is rebuilt for many reasons, and a notice that has already appeared must not
        // fade in again each time. If the movable count drops from 3 to 2 under the same notice,
        // the text is equal and stays solid.
        if (fadedNotice_ != *notice && !setup_.reduceMotion && !setup_.still) {
            auto* fade = new QGraphicsOpacityEffect(holder);
            fade->setOpacity(0);
            // The holder now owns the effect, and the connection below is bound to the effect, so
            // a footer replaced in mid-fade takes both with it.
            holder->setGraphicsEffect(fade);
            QVariantAnimation* in = Motion::animation(Motion::Curve::easeOut(0.2), false, 0.0, 1.0, fade);
            connect(in, &QVariantAnimation::valueChanged, fade,
                    [fade](const QVariant& value) { fade->setOpacity(value.toDouble()); });
            in->start(QAbstractAnimation::DeleteWhenStopped);
        }
        fadedNotice_ = *notice;
        if (model_.noticeUndo()) {
            auto* undo = linkButton(QStringLiteral("Undo"), Font::system(12.5, QFont::DemiBold), pal.amber(),
                                    0, holder);
            undo->setObjectName(QStringLiteral("undo"));
            connect(undo, &QAbstractButton::clicked, this, [this] {
                // The target is read at the click and not when the button was built, so it is the
                // one the model holds now. Clearing it afterwards changes the snapshot, and the
                // next refresh builds the footer without the button.
                if (const auto target = model_.noticeUndo(); target && commands_.undo) {
                    commands_.undo(*target);
                }
                model_.setNoticeUndo(std::nullopt);
            });
            stack->addWidget(undo);
        }
    } else if (departures && !model_.olderWithIdeas().empty()) {
        auto* review = linkButton(
            QString::fromStdString(Wording::reviewOlder(std::int64_t(model_.olderWithIdeas().size()))),
            Font::system(13), pal.meta(), 8, bar);
        review->setObjectName(QStringLiteral("review"));
        connect(review, &QAbstractButton::clicked, this, [this] { model_.reviewOlder(); });
        bar->row()->addWidget(review);
    }
    if (departures && shown_->movable > 0) {
        // One movable file gives "Move 1" and five give "Move All 5"; with none there is no
        // button.
        const QString title = shown_->movable == 1 ? QStringLiteral("Move 1")
                                                   : QStringLiteral("Move All %1").arg(shown_->movable);
        auto* move = new PrimaryButton(
            title, pal, !shown_->focusedWaiting, [this] { commands_.moveAll(); }, bar);
        move->setObjectName(QStringLiteral("moveAll"));
        move->setToolTip(QStringLiteral(
            "Move every file that has a suggestion. Trash suggestions still take their own click."));
        bar->row()->addWidget(move);
    }
    return bar;
}

QWidget* BoardView::buildSelectionBar() {
    const Palette& pal = *setup_.pal;
    auto* bar = new Bar(pal, 6, sheet_);
    bar->setObjectName(QStringLiteral("selectionBar"));
    const std::int64_t n = shown_->selected;
    const std::int64_t m = shown_->selectedMovable;
    auto* count = new FlapText(QStringLiteral("%1 SELECTED").arg(n),
                               {11, 12, pal.amber(), FlapText::Alignment::leading}, bar);
    bar->row()->addSpacing(8);
    bar->row()->addWidget(count);
    // Offered only while something is left to add: with 3 of 5 waiting files selected it shows,
    // with 5 of 5 it does not.
    if (n < shown_->waiting) {
        auto* all = linkButton(QStringLiteral("Select All"), Font::system(13), pal.meta(), 8, bar);
        all->setObjectName(QStringLiteral("selectAll"));
        connect(all, &QAbstractButton::clicked, this, [this] { commands_.selectAllWaiting(); });
        bar->row()->addWidget(all);
    }
    bar->row()->addStretch(1);
    bar->row()->addWidget(new FooterButton(
        QStringLiteral("Clear"), pal, pal.meta(), [this] { model_.setSelection({}); }, bar));
    auto* keep = new FooterButton(
        QStringLiteral("Keep"), pal, pal.meta(), [this] { commands_.keepSelected(); }, bar);
    keep->setToolTip(QStringLiteral("Leave them where they are. Lumaro won't suggest them again."));
    bar->row()->addWidget(keep);
    auto* archive = new FooterButton(
        QStringLiteral("Archive %1").arg(n), pal, pal.text(), [this] { commands_.archiveSelected(); }, bar);
    std::string month = model_.archiveBase();
    // A slash is added only when the base is not empty and lacks one. An empty base leaves the
    // month's folder name alone, without a leading slash.
    if (!month.empty() && month.back() != '/') month += '/';
    month += Planner::monthFolder(setup_.now ? setup_.now() : lumaro::now());
    archive->setToolTip((QStringLiteral("Put them aside in ") +
                         QString::fromUtf8(PathLabel::make(month, model_.folders().home)) +
                         QStringLiteral(" to deal with later"))
                            .toHtmlEscaped());
    bar->row()->addWidget(archive);
    if (m > 0) {
        auto* move = new PrimaryButton(
            QStringLiteral("Move %1").arg(m), pal, !shown_->focusedWaiting,
            [this] { commands_.boardSelected(); }, bar);
        move->setObjectName(QStringLiteral("moveSelected"));
        // With 5 selected of which 3 have a suggestion, the button reads "Move 3" and the tool tip
        // explains the difference; when the two numbers match, the shorter text is enough.
        move->setToolTip(
            m < n ? QStringLiteral(
                        "Moves the ones with a suggestion. Trash suggestions still take their own click.")
                  : QStringLiteral("Move them where Lumaro suggests"));
        bar->row()->addWidget(move);
    }
    return bar;
}

void BoardView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette& pal = *setup_.pal;
    // The values are given by position, so this line depends on the order of BoardShape's fields:
    // radius, flare, attached, edge.
    const BoardShape shape{24, BoardMetrics::flare, setup_.attached, setup_.edge};
    const QPainterPath path = shape.path(QRectF(boardRect()));
    if (setup_.shadow) {
        // A soft shadow of radius 24 falling 8 down, as rings of falling strength.
        const QColor base = pal.surface().lightness() > 128 ? shadowLight : shadowDark;
        const QPainterPath dropped = path.translated(0, BoardMetrics::shadowDrop);
        constexpr int rings = 12;
        // Ring i is a stroke 2i wide, reaching i to either side of the outline, so the strokes
        // pile up near it and thin out to 12 away.
        for (int i = rings; i >= 1; --i) {
            QColor c = base;
            // The factor is about 0.013 for the widest ring and 0.154 for the narrowest. Over the
            // twelve rings the factors add up to 1, which brings the shadow close to the base
            // strength right at the outline. Changing the number of rings keeps that sum.
            c.setAlphaF(base.alphaF() * (1.0 / rings) * (1.0 - double(i) / (rings + 1)) * 2);
            painter.setPen(QPen(c, i * 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(dropped);
        }
        QColor core = base;
        core.setAlphaF(base.alphaF() * 0.5);
        // The strokes only cover a band around the outline, so the inside is filled at half
        // strength. It shows where the dropped shape reaches beyond the board, as the surface is
        // painted over the rest.
        painter.fillPath(dropped, core);
    }
    painter.fillPath(path, pal.surface());
    QPen hair(pal.hair(), 0.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    hair.setMiterLimit(10);
    painter.strokePath(path, hair);
}

} // namespace lumaro
