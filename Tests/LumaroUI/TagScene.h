/*
 * Sets up a tag stack over a prepared model for widget tests and gives them short ways to drive
 * it. The constructor fills the model first and then builds, shows and settles the stack, so a
 * test starts with its tags at rest. Model and stack share the kit's clock, which ticks() moves by
 * hand.
 */
#pragma once

#include "LumaroUI/Look/Appearance.h"
#include "LumaroUI/Tags/TagStack.h"
#include "LumaroUI/Tags/TagView.h"
#include "Support/ModelKit/ModelKit.h"

#include <QApplication>
#include <QEnterEvent>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace lumaro::test {

// A model holding the given files and tags, and the tag stack over it, on one virtual time.
class TagScene final {
public:
    struct Options {
        double tagSeconds = 9;
        Appearance appearance{};
    };

    // Options{} could not be a default argument: a nested struct's default member values are not
    // usable there until the enclosing class is complete.
    TagScene(std::vector<Departure> departures, std::vector<std::uint64_t> tags)
        : TagScene(std::move(departures), std::move(tags), Options{}) {}
    TagScene(std::vector<Departure> departures, std::vector<std::uint64_t> tags, Options options) {
        LumaroState state = LumaroState::fresh(kit.home.path());
        state.settings.tagSeconds = options.tagSeconds;
        state.welcomed = true;
        AppModel& m = kit.build(ModelOptions().noStore().given(state));
        m.loadPreview(std::move(departures), std::move(tags), {}, m.routes());
        stack = std::make_unique<TagStack>(m, kit.time, options.appearance);
        stack->resize(stack->sizeHint());
        stack->show(); // offscreen; lets pending resizes reach the stack
        stack->settle();
    }
    ~TagScene() { stack.reset(); }
    TagScene(const TagScene&) = delete;
    TagScene& operator=(const TagScene&) = delete;

    [[nodiscard]] AppModel& model() { return kit.model(); }
    // A tick is 100 ms, so 30 ticks are 3 of the default 9 seconds.
    void ticks(int count) { kit.time.advance(std::chrono::milliseconds(100) * count); }
    // Asks the model, not the stack, so a tag hidden behind the pill counts as well.
    [[nodiscard]] bool tagged(std::uint64_t id) {
        const auto& ids = model().tagIDs();
        return std::ranges::find(ids, id) != ids.end();
    }
    // Replaces one file as the model holds it, publishing the change.
    void change(const Departure& departure) {
        std::vector<Departure> all = model().departures();
        for (Departure& d : all) {
            if (d.id() == departure.id()) d = departure;
        }
        AppModelTestAccess::setDepartures(model(), std::move(all));
    }
    // The id must have a tag on show, because the event is sent straight to its view.
    void hover(std::uint64_t id, bool over) {
        TagView* view = stack->tag(id);
        if (over) {
            QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(view, &event);
        } else {
            QEvent event(QEvent::Leave);
            QApplication::sendEvent(view, &event);
        }
    }

    // Declared before the stack, which works on the kit's model and clock and must be destroyed
    // first.
    ModelKit kit;
    std::unique_ptr<TagStack> stack;
};

inline Departure withStatusFor(Departure d, Departure::Status status) {
    d.status = status;
    return d;
}

} // namespace lumaro::test
