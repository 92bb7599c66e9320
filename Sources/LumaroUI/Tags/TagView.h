#pragma once

#include "LumaroUI/Look/Appearance.h"
#include "LumaroUI/Look/Palette.h"
#include "LumaroUI/Model/AppModel.h"
#include "LumaroUI/Model/Seams/Scheduler.h"
#include "LumaroUI/Tags/TagContent.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <vector>

class QAbstractButton;
class QMenu;

namespace lumaro {

class FlapText;
class PercentLabel;
class TagButton;

// One file's tag in the corner of the screen: its icon, name, where it goes, the split-flap action
// word (or a copy's percentage), Cancel during a copy, and a countdown bar. It counts down on the model's
// scheduler in tenths of a second, pausing while the pointer is over it, the board is open or the file
// is moving, and asks the model to take it away when its time is up.
class TagView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int cardWidth = 360;
    static constexpr int padding = 12;
    static constexpr int spacing = 11;
    static constexpr int iconSide = 34;
    static constexpr int barInset = 14;
    static constexpr int barHeight = 2;
    static constexpr Duration tickInterval = std::chrono::milliseconds(100);
    static constexpr Duration closeAfterMove = std::chrono::milliseconds(900);

    // Comes on screen now: the lifetime is fixed here and the countdown starts.
    TagView(AppModel& model, Scheduler& scheduler, const Departure& departure, const Appearance& appearance,
            QWidget* parent = nullptr);
    ~TagView() override;
    TagView(const TagView&) = delete;
    TagView& operator=(const TagView&) = delete;

    // The file as the model has it now.
    void setDeparture(const Departure& departure);
    [[nodiscard]] const Departure& departure() const { return departure_; }
    void setAppearance(const Appearance& appearance);

    // Return acts on the newest tag only.
    void setDefaultAction(bool on) { defaultAction_ = on; }
    [[nodiscard]] bool hasDefaultAction() const { return defaultAction_; }
    // What the primary button does; nothing unless the file waits.
    void activatePrimary();
    // The two actions every tag offers to accessibility, whatever its file's state.
    void accessibleChoose();
    void accessibleKeep();

    void setHovering(bool hovering);
    [[nodiscard]] bool hovering() const { return hovering_; }
    [[nodiscard]] double remaining() const { return remaining_; }
    [[nodiscard]] double lifetime() const { return lifetime_; }
    // Its context menu, while it is open; the countdown waits for it.
    [[nodiscard]] QMenu* openMenu() const;
    // A leaving tag counts no more, so it cannot take away a tag its file has been given again.
    void stopCountdown();

    // What is on the card, as drawn.
    [[nodiscard]] QString shownName() const { return shownName_; }
    [[nodiscard]] const std::vector<std::vector<TagContent::Run>>& destinationLines() const { return lines_; }
    [[nodiscard]] QRectF countdownBar() const;
    [[nodiscard]] QString actionWord() const;
    [[nodiscard]] TagButton* primaryButton() const { return primary_; }
    [[nodiscard]] QAbstractButton* cancelButton() const { return cancel_; }
    [[nodiscard]] QAbstractButton* undoButton() const { return undo_; }
    // Shown with a name clash: leaves the file where it is, the question's other answer.
    [[nodiscard]] QAbstractButton* leaveButton() const { return leave_; }
    [[nodiscard]] FlapText* flapText() const;
    [[nodiscard]] PercentLabel* percentLabel() const;
    // The tag's context menu, filled for the file as it is now.
    void fillMenu(QMenu& menu);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // Its height follows its content: the pointer over a failure shows more of it.
    void heightChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void tick();
    void refresh();
    void relayout();
    void updatePrimaryLabel();
    [[nodiscard]] const Palette& pal() const { return Palette::of(appearance_.scheme); }
    [[nodiscard]] const QPixmap& cardPicture() const;

    AppModel& model_;
    Scheduler& scheduler_;
    Departure departure_;
    Appearance appearance_;
    double remaining_ = 1;
    double lifetime_ = 9;
    bool hovering_ = false;
    bool defaultAction_ = false;
    ScheduledTask ticks_;
    QPointer<QMenu> menu_;

    TagButton* primary_ = nullptr;
    QAbstractButton* cancel_ = nullptr;
    QAbstractButton* undo_ = nullptr;
    QAbstractButton* leave_ = nullptr;

    // Laid out by relayout()
    int height_ = 0;
    int rowHeight_ = 0;
    QString shownName_;
    std::vector<std::vector<TagContent::Run>> lines_;
    QRectF textRect_;
};

} // namespace lumaro
