#pragma once

#include "LumaroUI/Look/Appearance.h"
#include "LumaroUI/Look/Motion.h"
#include "LumaroUI/Look/TurnRefresh.h"
#include "LumaroUI/Model/AppModel.h"
#include "LumaroUI/Model/Seams/Scheduler.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QAbstractButton;
class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace lumaro {

class AutoOfferTag;
class LearnedTag;
class TagView;

// The tag panel's column, bottom right: the automatic-mode offer, the learned banner, a pill counting
// the tags that do not fit, and the tags of the three newest files, the newest nearest the corner.
// Everything it shows follows the model's published state; each change moves with the animation the
// model named for it, and changes of the tag list without one of their own take the stack's spring.
class TagStack final : public QWidget {
    Q_OBJECT

public:
    static constexpr int columnWidth = 388;
    static constexpr int padding = 14;
    static constexpr int spacing = 8;
    static constexpr std::size_t mostTags = 3;
    static constexpr Motion::Curve spring = Motion::Curve::spring(0.36, 0.78);

    // How a child comes or goes.
    struct Transition {
        enum class Phase { enter, leave };
        enum class Kind {
            fade,     // opacity only
            bottom,   // fading while sliding from or to the bottom edge
            trailing, // fading while sliding out to the trailing edge
            shrink,   // fading while drifting down-left and shrinking to a quarter
        };
        std::string item; // "offer", "learned", "pill" or "tag " and the file number
        Phase phase = Phase::enter;
        Kind kind = Kind::fade;
        std::optional<Motion::Curve> curve; // none: at once

        bool operator==(const Transition&) const = default;
    };

    TagStack(AppModel& model, Scheduler& scheduler, const Appearance& appearance, QWidget* parent = nullptr);
    ~TagStack() override;
    TagStack(const TagStack&) = delete;
    TagStack& operator=(const TagStack&) = delete;

    void setAppearance(const Appearance& appearance);
    // Shadows are left out where nothing composites the panel with the desktop.
    void setShadows(bool shadows);

    // What the column holds now, leaving children not counted, top to bottom.
    [[nodiscard]] std::vector<std::string> items() const;
    [[nodiscard]] std::vector<std::uint64_t> shownTags() const;
    [[nodiscard]] TagView* tag(std::uint64_t id) const;
    [[nodiscard]] AutoOfferTag* offer() const;
    [[nodiscard]] LearnedTag* learned() const;
    [[nodiscard]] QAbstractButton* pill() const;

    // The latest comings and goings, in order, up to transitionsKept of them.
    static constexpr std::size_t transitionsKept = 64;
    [[nodiscard]] const std::vector<Transition>& transitions() const { return transitions_; }
    void clearTransitions() { transitions_.clear(); }
    [[nodiscard]] bool isAnimating() const;
    // Runs every animation to its end now (after any change still waiting for the end of the turn).
    void settle();
    // Shows at once what changed in the model. Inside a running event loop the changes of one turn are
    // shown together at its end, so a drop of thousands of files costs one pass, not one per file.
    void flush();

    [[nodiscard]] QSize sizeHint() const override;
    // Where cards are drawn now, shadows left out: the panel takes clicks there and lets the rest
    // through to the desktop.
    [[nodiscard]] QRegion cardsRegion() const;

Q_SIGNALS:
    // The column grew or shrank; a panel that hosts it follows.
    void sizeHintChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Item;
    struct Ghost;

    enum class Cause { tags, other };
    void changed(Cause cause, const Animation& animation);
    static constexpr int warmUpDelay = 1000; // ms
    void warmUp();
    void evaluate(Cause cause, const Animation& animation);
    void relayout(const std::optional<Motion::Curve>& curve);
    void place(Item& item);
    void leave(Item& item, const std::optional<Motion::Curve>& curve);
    void animate(Item& item, const Motion::Curve& curve);
    [[nodiscard]] QWidget* make(const std::string& key);
    void refreshContent(Item& item);
    // The departures of the tags that may show, as of this evaluation.
    void lookUp(const std::vector<std::uint64_t>& ids);
    [[nodiscard]] const Departure* shownDeparture(std::uint64_t id) const;
    [[nodiscard]] Item* find(const std::string& key) const;
    void sizeMayHaveChanged();
    void record(Transition transition);
    [[nodiscard]] Transition::Kind kindFor(const Item& item, Transition::Phase phase) const;

    AppModel& model_;
    Scheduler& scheduler_;
    Appearance appearance_;
    bool shadows_ = true;
    std::vector<std::unique_ptr<Item>> items_;
    std::unordered_map<std::uint64_t, const Departure*> lookedUp_;
    std::vector<std::unique_ptr<Ghost>> ghosts_;
    std::vector<Transition> transitions_;
    int lastHintHeight_ = 0;
    bool freshQueued_ = false;
    // Changes heard this turn and not shown yet: whether the tag list was among them, and the latest
    // motion the model named for one of them.
    Cause pendingCause_ = Cause::other;
    Animation pendingAnimation_ = Animation::none();
    TurnRefresh refresh_;
};

} // namespace lumaro
