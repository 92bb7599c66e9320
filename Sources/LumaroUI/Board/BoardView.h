#pragma once

#include "LumaroCore/Records/BoardEdge.h"
#include "LumaroUI/Board/BoardCommands.h"
#include "LumaroUI/Board/BoardMove.h"
#include "LumaroUI/Look/Palette.h"
#include "LumaroUI/Screen/ScreenGeometry.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QMenu;
class QShortcut;
class QVBoxLayout;

namespace lumaro {

class AppModel;
class FlapText;
class SearchField;

// How one board view is laid out; the panel makes a new view when any of this changes.
struct BoardViewSetup {
    BoardEdge edge;
    bool attached = true;
    double listHeight = 372;
    std::optional<EdgeInsets> margins;     // none: the placement's usual margins
    std::function<void(BoardMove)> onMove; // none: the board cannot be dragged
    const Palette* pal = &Palette::dark;
    std::function<Date()> now; // none: the system clock
    // Draw the lists and the search field still, without scrolling (snapshots).
    bool still = false;
    // Without a compositor the board is clipped to itself and casts no shadow.
    bool shadow = true;
    // The notice appears at once instead of fading in.
    bool reduceMotion = false;
};

// The board: a tab on its screen edge while closed, a sheet with a header, one list and a footer while
// open. Everything it shows comes from the model, which it follows.
class BoardView final : public QWidget {
    Q_OBJECT

public:
    BoardView(AppModel& model, BoardViewSetup setup, BoardCommands commands, QWidget* parent = nullptr);
    ~BoardView() override;

    [[nodiscard]] static QString countWord(const AppModel& model);
    [[nodiscard]] static QColor countColor(const AppModel& model, const Palette& pal);
    [[nodiscard]] static QString title(const AppModel& model);

    [[nodiscard]] const BoardViewSetup& setup() const { return setup_; }
    [[nodiscard]] EdgeInsets margins() const { return margins_; }
    // The drawn board within the view, margins left out.
    [[nodiscard]] QRect boardRect() const;
    // The tab's context menu where there is no tray to hold it; the shell keeps it alive.
    void setTabMenu(QMenu* menu);
    [[nodiscard]] QMenu* tabMenu() const;

    // The close button: clears the selection first, then closes.
    void cancel();
    // What is on screen now, for the panel and the tests.
    [[nodiscard]] QWidget* header() const { return header_; }
    [[nodiscard]] QWidget* body() const { return body_; }
    [[nodiscard]] QWidget* footer() const { return footer_; }
    [[nodiscard]] QWidget* tab() const { return tab_; }
    [[nodiscard]] QAbstractButton* closeButton() const { return close_; }
    [[nodiscard]] SearchField* searchField() const { return search_; }
    // Lays out anew at once what changed in the model (normally done on the next turn of the loop).
    void refreshNow();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Shown;
    void scheduleRefresh();
    void buildClosed();
    void buildOpen();
    void rebuildMiddle();
    void rebuildBody();
    void rebuildFooter();
    QWidget* buildTabBar();
    QWidget* buildSelectionBar();
    void updateCount();
    void updateShortcuts();
    void updateClose();
    QWidget* makeTab();
    void reportMove(std::optional<BoardMove> move);

    AppModel& model_;
    BoardViewSetup setup_;
    BoardCommands commands_;
    EdgeInsets margins_;
    QVBoxLayout* layout_;
    QWidget* tab_ = nullptr;
    QPointer<QAbstractButton> close_;
    std::optional<std::string> fadedNotice_; // the notice last faded in
    QWidget* header_ = nullptr;
    QWidget* middle_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* footer_ = nullptr;
    QWidget* sheet_ = nullptr;
    SearchField* search_ = nullptr;
    std::vector<FlapText*> counts_;
    QPointer<QMenu> tabMenu_;
    QShortcut* closeKey_ = nullptr;
    QShortcut* selectAllKey_ = nullptr;
    QShortcut* undoKey_ = nullptr;
    bool refreshPending_ = false;
    std::unique_ptr<Shown> shown_;

    friend class BoardGrip;
    friend class BoardTab;
};

} // namespace lumaro
