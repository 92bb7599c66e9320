/*
 * Follows a file from its arrival to its tag, through a user's action, to the model and the disk.
 * The fixture supplies the model, the home folder and a virtual clock, and the stack records a
 * transition whenever a child enters or leaves. Tests act on the widgets, then read the model's
 * departure or route, the real file and the recorded transitions. Time moves when a test advances
 * the clock, so delays are checked to the millisecond.
 */
#include "LumaroUI/Look/FooterButton.h"
#include "LumaroUI/Look/TagButton.h"
#include "LumaroUI/Tags/AutoOfferTag.h"
#include "LumaroUI/Tags/LearnedTag.h"
#include "LumaroUI/Tags/TagStack.h"
#include "LumaroUI/Tags/TagView.h"
#include "Support/ModelKit/ModelKit.h"
#include "Support/ModelKit/RoadFixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMenu>
#include <filesystem>
#include <gtest/gtest.h>

// The tags over a model of a temporary home, with real files: what a click on a tag, its menu or its
// accessibility actions does, and how the offer and the learned banner come and go.
namespace lumaro {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Phase = TagStack::Transition::Phase;
using Kind = TagStack::Transition::Kind;
using Transition = TagStack::Transition;
using test::AppModelTestAccess;

// The .pdf route one move short of ready for automatic mode, under a shown stack of tags.
class TagRoad : public test::RoadFixture {
protected:
    // Four uses are in place beforehand, so the first click in a test makes the fifth and brings
    // the offer.
    TagRoad() : RoadFixture(4) {
        stack = std::make_unique<TagStack>(*model, kit.time, Appearance{});
        stack->show();
    }
    // The stack works on the model and clock of the base fixture, so it has to go before they do.
    ~TagRoad() override { stack.reset(); }

    // Returns the id under which the model and the stack know the file. The content starts like a
    // real PDF.
    std::uint64_t arrive(const std::string& name) { return RoadFixture::arrive(name, "%PDF"); }
    // Picks one item's transitions out of the shared record and keeps their order, so back() is
    // the latest of them.
    [[nodiscard]] std::vector<Transition> of(const std::string& item) const {
        std::vector<Transition> found;
        for (const Transition& t : stack->transitions()) {
            if (t.item == item) found.push_back(t);
        }
        return found;
    }

    std::unique_ptr<TagStack> stack;
};

TEST_F(TagRoad, ClickingMovesTheFileAndTheOfferComesAndGoesWithItsMotion) {
    const std::uint64_t id = arrive("Invoice.pdf");
    ASSERT_NE(stack->tag(id), nullptr);
    EXPECT_EQ(of("tag " + std::to_string(id)),
              (std::vector<Transition>{
                  {"tag " + std::to_string(id), Phase::enter, Kind::bottom, TagStack::spring}}));

    // The move is done by the time click() returns, so the file and the new word can be checked
    // without advancing the clock.
    stack->tag(id)->primaryButton()->click();
    EXPECT_TRUE(fs::exists(finance + "/Invoice.pdf"));
    EXPECT_EQ(stack->tag(id)->actionWord().toStdString(), "MOVED");
    // The fifth use without a correction brings the offer, with the banner's spring.
    ASSERT_NE(stack->offer(), nullptr);
    EXPECT_EQ(of("offer"), (std::vector<Transition>{
                               {"offer", Phase::enter, Kind::bottom, Motion::Curve::spring(0.36, 0.8)}}));
    EXPECT_EQ(stack->offer()->header().toStdString(), ".pdf files → Finance");
    EXPECT_TRUE(stack->offer()->question().startsWith(QStringLiteral("5 moves without a correction.")));

    // The tag stays for a moment to show MOVED and has left by 900 ms. Having moved its file, it
    // goes out sideways (trailing).
    kit.time.advance(900ms);
    EXPECT_EQ(stack->tag(id), nullptr);
    EXPECT_EQ(
        of("tag " + std::to_string(id)).back(),
        (Transition{"tag " + std::to_string(id), Phase::leave, Kind::trailing, Motion::Curve::easeOut(0.3)}));

    // Declining takes the offer away and leaves the route asking as before.
    stack->offer()->notNowButton()->click();
    EXPECT_EQ(stack->offer(), nullptr);
    EXPECT_EQ(of("offer").back(),
              (Transition{"offer", Phase::leave, Kind::bottom, Motion::Curve::easeOut(0.3)}));
    EXPECT_EQ(model->route(pdfRoute)->mode, RouteMode::ask);
    // offer() is null as soon as the offer starts to leave, while its motion still runs. settle()
    // brings that motion to its end.
    EXPECT_TRUE(stack->isAnimating());
    stack->settle();
    EXPECT_FALSE(stack->isAnimating());
}

TEST_F(TagRoad, RunAutomaticallyTurnsTheRouteOn) {
    const std::uint64_t id = arrive("Invoice.pdf");
    stack->tag(id)->primaryButton()->click();
    ASSERT_NE(stack->offer(), nullptr);
    stack->offer()->runButton()->click();
    // Accepting changes the route's mode in the model and closes the offer in the same step.
    EXPECT_EQ(model->route(pdfRoute)->mode, RouteMode::automatic);
    EXPECT_EQ(stack->offer(), nullptr);
}

TEST_F(TagRoad, TheLearnedBannerShowsFourSecondsAndLeavesEasingOut) {
    AppModelTestAccess::announceLearned(*model, ".pdf files → Finance");
    ASSERT_NE(stack->learned(), nullptr);
    EXPECT_EQ(stack->learned()->shownText().toStdString(), ".pdf files → Finance");
    // The two advances pin the limit: at 3999 ms the banner is still there, at 4000 ms it is gone.
    kit.time.advance(3999ms);
    EXPECT_NE(stack->learned(), nullptr);
    kit.time.advance(1ms);
    EXPECT_EQ(stack->learned(), nullptr);
    EXPECT_EQ(of("learned"), (std::vector<Transition>{
                                 {"learned", Phase::enter, Kind::bottom, Motion::Curve::spring(0.36, 0.8)},
                                 {"learned", Phase::leave, Kind::bottom, Motion::Curve::easeOut(0.3)}}));
}

TEST_F(TagRoad, MenuAndAccessibilityActOnTheFile) {
    const std::uint64_t archived = arrive("Old.pdf");
    QMenu menu;
    stack->tag(archived)->fillMenu(menu);
    for (QAction* action : menu.actions()) {
        if (action->text() == QStringLiteral("Archive for Later")) action->trigger();
    }
    EXPECT_EQ(model->departure(archived)->status, Departure::Status::departed);
    // An archived file counts as departed too; the flag is what tells it from an ordinary move.
    EXPECT_TRUE(model->departure(archived)->archived);

    // The first file has already departed, so keeping needs a second one that still waits.
    const std::uint64_t kept = arrive("Keep.pdf");
    // Qt caches this interface and owns it, so the test must not delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(stack->tag(kept));
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    EXPECT_TRUE(accessible->actionInterface()->actionNames().contains(QStringLiteral("Keep Where It Is")));
    EXPECT_TRUE(accessible->actionInterface()->actionNames().contains(QStringLiteral("Choose Folder…")));
    // Actions are run by name, and the name differs from the menu's, which would say "Keep in
    // Downloads".
    accessible->actionInterface()->doAction(QStringLiteral("Keep Where It Is"));
    EXPECT_EQ(model->departure(kept)->status, Departure::Status::held);
    EXPECT_TRUE(fs::exists(kit.home / "Downloads/Keep.pdf"));
    // Held: its tag went at once, taking the stack's own motion.
    EXPECT_EQ(stack->tag(kept), nullptr);
    EXPECT_EQ(of("tag " + std::to_string(kept)).back().curve, TagStack::spring);
}

} // namespace
} // namespace lumaro
