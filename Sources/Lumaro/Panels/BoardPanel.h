#pragma once

#include "LumaroCore/Records/BoardPosition.h"
#include "LumaroCore/Records/LumaroSettings.h"
#include "LumaroUI/Board/BoardMove.h"
#include "LumaroUI/Board/BoardPlacement.h"
#include "LumaroUI/Look/Palette.h"
#include "LumaroUI/Screen/ActiveScreen.h"
#include "LumaroUI/Screen/ScreenGeometry.h"

#include <QPoint>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QKeyEvent;
class QMenu;

namespace lumaro {

class AppModel;
class BoardView;
class PreviewWindow;

// The board's window: on its saved screen edge of the screen under the pointer, shown while the board
// is open or a file waits, on every desktop. It takes the keyboard only while the board is open, and
// clicks beside the drawn board reach the window below. The closed tab stays above full-screen
// windows, like the tags.
class BoardPanel final : public QWidget {
    Q_OBJECT

public:
    struct Desktop {
        std::function<ActiveScreen::Layout()> layout = ActiveScreen::layout;
        std::function<QPoint()> pointer; // the cursor by default
        // Asked after each show and each new board rectangle; the X session's by default.
        std::function<void(QWidget& window)> shown;
        std::function<void(QWidget& window, const QRegion& board)> inputShape;
        // The window that has the keyboard, and asking for it to go to another window. The board
        // hands the keyboard back to where it came from when it closes.
        std::function<std::optional<std::uint32_t>()> keyboardWindow;
        std::function<void(std::uint32_t window, QWidget& from)> giveKeyboard;
        bool compositor = true;
        // The closed tab floats outside the window manager (X11), so that it stays above a
        // full-screen window that has the keyboard.
        bool floatingTab = false;
        // Whether the window manager has let go of the hidden window, so that it can be shown
        // unmanaged; by default at once.
        std::function<bool(QWidget& window)> withdrawn;
    };

    BoardPanel(AppModel& model, Desktop desktop, QWidget* parent = nullptr);
    ~BoardPanel() override;

    // The board draws in the palette of this colour scheme; a change redraws it.
    void setScheme(ColorScheme scheme);
    // With reduce motion on, nothing on the board fades.
    void setReduceMotion(bool reduce);

    // Places, sizes and shows or hides the board now (normally done on the next turn of the loop).
    void refresh();
    // Shows the file in the preview window, or closes the preview when given none.
    void preview(const std::optional<std::string>& path);
    [[nodiscard]] bool isPreviewing() const { return previewing_; }
    // Set while a folder dialog of the board is open, so losing the keyboard to it keeps the board.
    void setChoosing(bool choosing) { choosing_ = choosing; }
    void setTabMenu(QMenu* menu);

    [[nodiscard]] BoardView* view() const { return view_; }
    [[nodiscard]] PreviewWindow* previewWindow() const { return previewWindow_; }
    [[nodiscard]] const BoardPlacement& placement() const { return placement_; }
    // The drawn board in window coordinates while it is open and shown; none while closed.
    [[nodiscard]] std::optional<QRect> openBoardFrame() const;
    // A drag step as the board view reports it.
    void move(BoardMove step);

Q_SIGNALS:
    // The board opened and took the keyboard.
    void opened();
    // The board came to the front; what must stay above it (the tags) follows.
    void raised();
    // The open board's window moved or changed size after it was shown, as when the window manager
    // places it other than asked or a configure arrives late: what keeps clear of it looks again.
    void frameChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void scheduleRefresh();
    void rebuildView();
    void applyInputShape();
    void focusLost();
    void acceptKeyboard(bool accept);
    [[nodiscard]] bool floatAsTab(bool floating);
    void handBackKeyboard();
    void previewEnded();
    [[nodiscard]] bool shouldShow() const;
    [[nodiscard]] bool handleKey(QWidget& receiver, QKeyEvent& event);
    [[nodiscard]] QPoint pointer() const;

    AppModel& model_;
    Desktop desktop_;
    BoardPlacement placement_;
    BoardPosition seenPosition_;
    std::optional<Date> seenPause_;
    BoardView* view_ = nullptr;
    QPointer<QMenu> tabMenu_;
    const Palette* pal_ = &Palette::dark;
    PreviewWindow* previewWindow_ = nullptr;
    bool previewing_ = false;
    bool choosing_ = false;
    bool reduceMotion_ = false;
    bool refreshQueued_ = false;
    bool wasOpen_ = false;
    int withdrawWaits_ = 0;
    std::optional<std::uint32_t> keyboardWasIn_;
    std::optional<ScreenOffset> grab_;
    ScreenFlip flip_;
    QRegion shape_;
};

} // namespace lumaro
