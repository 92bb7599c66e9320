#pragma once

#include "LumaroUI/Look/Appearance.h"
#include "LumaroUI/Model/Seams/Scheduler.h"
#include "LumaroUI/Screen/ActiveScreen.h"

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace lumaro {

class AppModel;
class TagStack;

// The window of the tags: bottom right on the screen under the pointer, above other windows, on
// every desktop, never taking the keyboard. Clicks beside the cards reach the window below.
class TagPanel final : public QWidget {
    Q_OBJECT

public:
    static constexpr Duration hideDelay = std::chrono::milliseconds(600);
    static constexpr Duration shrinkDelay = std::chrono::milliseconds(550);

    struct Desktop {
        // The pointer's screen and its frames; Qt's own view of the screens by default.
        std::function<ActiveScreen::Layout()> layout = ActiveScreen::layout;
        std::function<QPoint()> pointer;
        // Asked after each show and each change of the cards; the X session's by default.
        std::function<void(QWidget& window)> shown;
        std::function<void(QWidget& window, const QRegion& cards)> inputShape;
        // The drawn board while it is open (window coordinates): the tags keep clear of it.
        std::function<std::optional<QRect>()> openBoard;
        bool compositor = true;
    };

    TagPanel(AppModel& model, Scheduler& scheduler, const Appearance& appearance, Desktop desktop,
             QWidget* parent = nullptr);
    ~TagPanel() override;

    [[nodiscard]] TagStack& stack() const { return *stack_; }
    // Whether the stack draws anything: tags, the learned banner or the automatic-mode offer.
    [[nodiscard]] bool hasContent() const;
    void setAppearance(const Appearance& appearance);

    // The window's geometry (window coordinates) for a stack of size `fitting` on the screen under
    // `pointer`; none without screens. With an open board on that screen the tags move beside it, to
    // the bottom-right corner of the largest free strip of the screen that holds them.
    [[nodiscard]] static std::optional<QRect> frameFor(const ActiveScreen::Layout& layout, QPoint pointer,
                                                       QSize fitting,
                                                       std::optional<QRect> board = std::nullopt);

    // The open board moved, opened or closed: the tags look again where they may sit.
    void boardChanged() { update(); }

    // The window's mask without a compositor: the cards with their rounded corners.
    [[nodiscard]] static QRegion outline(const QRegion& cards);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();
    void place();
    void applyInputShape();
    void traceDrawnTags();

    AppModel& model_;
    Scheduler& scheduler_;
    Desktop desktop_;
    TagStack* stack_ = nullptr;
    ScheduledTask hide_;
    ScheduledTask shrink_;
    bool updateQueued_ = false;
    QRegion shape_;
    std::vector<std::uint64_t> drawnTags_;
};

} // namespace lumaro
