/*
 * Checks how the stack turns the model's list of tags into a column of widgets. Changes are made
 * on the model, and the tests read back the shown ids, the order and geometry of the children, and
 * the recorded transitions. The constructor of a scene may already have recorded some, so a test
 * that compares the whole list calls clearTransitions() first. The last two tests cover long use
 * and a burst of arrivals.
 */
#include "LumaroUI/Tags/AutoOfferTag.h"
#include "LumaroUI/Tags/TagStack.h"
#include "LumaroUI/Tags/TagView.h"
#include "TagScene.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QVariantAnimation>
#include <gtest/gtest.h>

namespace lumaro {
namespace {

using Phase = TagStack::Transition::Phase;
using Kind = TagStack::Transition::Kind;
using Transition = TagStack::Transition;
using test::TagScene;
using test::waiting;

// A waiting file with a proposal; files() and ids() number from 1 alike, so their results can be
// passed together.
Departure file(std::uint64_t id) {
    return waiting(id, "file-" + std::to_string(id) + ".pdf", test::proposal("Finance"));
}

std::vector<Departure> files(std::uint64_t count) {
    std::vector<Departure> all;
    for (std::uint64_t id = 1; id <= count; ++id)
        all.push_back(file(id));
    return all;
}

std::vector<std::uint64_t> ids(std::uint64_t count) {
    std::vector<std::uint64_t> all;
    for (std::uint64_t id = 1; id <= count; ++id)
        all.push_back(id);
    return all;
}

// The pill counts what lies beyond three: 4 - 3 = 1 and 10 - 3 = 7.
TEST(TagStack, ShowsTheNewestThreeAndCountsTheRest) {
    struct Case {
        std::uint64_t count;
        std::vector<std::uint64_t> shown;
        const char* pill; // nullptr: no pill
    };
    const Case cases[] = {
        {0, {}, nullptr},
        {3, {1, 2, 3}, nullptr},
        {4, {2, 3, 4}, "+1 more on the board"},
        {10, {8, 9, 10}, "+7 more on the board"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        TagScene scene(files(c.count), ids(c.count));
        EXPECT_EQ(scene.stack->shownTags(), c.shown);
        if (c.pill) {
            ASSERT_NE(scene.stack->pill(), nullptr);
            EXPECT_EQ(scene.stack->pill()->text().toStdString(), c.pill);
        } else {
            EXPECT_EQ(scene.stack->pill(), nullptr);
        }
        if (c.count == 0) {
            // Without children the two margins of 14 remain, which makes the height 28. The width
            // stays at 388.
            EXPECT_EQ(scene.stack->sizeHint(), QSize(388, 28));
        }
    }
}

TEST(TagStack, NewestIsLowestAndAloneTakesReturn) {
    TagScene scene(files(4), ids(4));
    // From top to bottom: the pill stands above the tags, the newest tag at the bottom.
    const std::vector<std::string> order{"pill", "tag 2", "tag 3", "tag 4"};
    EXPECT_EQ(scene.stack->items(), order);
    EXPECT_LT(scene.stack->tag(3)->geometry().bottom(), scene.stack->tag(4)->geometry().top());
    EXPECT_LT(scene.stack->pill()->geometry().bottom(), scene.stack->tag(2)->geometry().top());
    // QRect::bottom() and right() name the last pixel inside the rectangle, hence the extra 1
    // after the margin of 14.
    EXPECT_EQ(scene.stack->tag(4)->geometry().bottom(), scene.stack->height() - 14 - 1);
    EXPECT_EQ(scene.stack->tag(4)->geometry().right(), 388 - 14 - 1);
    // One rectangle for the pill and one for each of the three tags. The gaps and margins stay
    // outside the region, as the point (2, 2) shows.
    EXPECT_EQ(scene.stack->cardsRegion().rectCount(), 4);
    EXPECT_TRUE(scene.stack->cardsRegion().contains(scene.stack->tag(3)->geometry()));
    EXPECT_FALSE(scene.stack->cardsRegion().contains(QPoint(2, 2)));
    EXPECT_FALSE(scene.stack->tag(2)->hasDefaultAction());
    EXPECT_FALSE(scene.stack->tag(3)->hasDefaultAction());
    EXPECT_TRUE(scene.stack->tag(4)->hasDefaultAction());
    scene.model().showTag(5);
    EXPECT_TRUE(scene.stack->tag(5) == nullptr); // no such file
    // With the lowest tag gone, the one above it takes over the default action.
    scene.model().dismissTag(4);
    EXPECT_TRUE(scene.stack->tag(3)->hasDefaultAction());
}

// The newest three ids are 3, 99 and 5. The unknown 99 still takes up its place: tag 2 does not
// move up to fill it, and the pill counts 5 - 3 = 2.
TEST(TagStack, AFileTheModelNoLongerKnowsDrawsNothing) {
    TagScene scene(files(5), {1, 2, 3, 99, 5});
    EXPECT_EQ(scene.stack->shownTags(), (std::vector<std::uint64_t>{3, 5}));
    EXPECT_EQ(scene.stack->pill()->text().toStdString(), "+2 more on the board");
}

TEST(TagStack, ThePillOpensTheBoard) {
    TagScene scene(files(4), ids(4));
    scene.stack->pill()->click();
    EXPECT_TRUE(scene.model().boardOpen());
    // Opening the board uses up no tags; the model still holds all four.
    EXPECT_EQ(scene.model().tagIDs().size(), 4u);
}

TEST(TagStack, OfferAndBannerNeedAClosedBoardAndTheOfferItsRoute) {
    TagScene scene(files(1), ids(1));
    AppModel::PreviewState offer;
    offer.autoOffer = scene.model().routes().front().id;
    scene.model().loadPreviewState(offer);
    test::AppModelTestAccess::announceLearned(scene.model(), ".pdf files → Finance");
    ASSERT_NE(scene.stack->offer(), nullptr);
    EXPECT_EQ(scene.stack->items(), (std::vector<std::string>{"offer", "learned", "tag 1"}));
    // Drops the entrances, so that the comparison below sees just what opening the board did.
    scene.stack->clearTransitions();
    scene.model().setBoardOpen(true);
    EXPECT_EQ(scene.stack->items(), (std::vector<std::string>{"tag 1"}));
    // The empty curve means that both leave without an animation.
    EXPECT_EQ(scene.stack->transitions(),
              (std::vector<Transition>{{"offer", Phase::leave, Kind::bottom, std::nullopt},
                                       {"learned", Phase::leave, Kind::bottom, std::nullopt}}));
    // The model kept the offer and the learned text while the board was open, so closing it brings
    // both back.
    scene.model().setBoardOpen(false);
    EXPECT_EQ(scene.stack->items(), (std::vector<std::string>{"offer", "learned", "tag 1"}));

    // A random id belongs to no route, and an offer without its route is not shown.
    offer.autoOffer = Uuid::random();
    scene.model().loadPreviewState(offer);
    EXPECT_EQ(scene.stack->offer(), nullptr);
}

TEST(TagStack, ChildrenComeAndGoWithTheMotionTheModelNamed) {
    // File 1 is known to the model but has no tag yet.
    TagScene scene(files(4), {2, 3, 4});
    scene.stack->clearTransitions();

    // Order follows the tag list and not the ids: 1 is appended and becomes the newest. The list
    // is then 2, 3, 4, 1, which pushes tag 2 out and brings the pill.
    scene.model().showTag(1); // appended without a motion of its own: the stack's spring
    EXPECT_EQ(scene.stack->transitions(),
              (std::vector<Transition>{{"tag 2", Phase::leave, Kind::shrink, TagStack::spring},
                                       {"pill", Phase::enter, Kind::fade, TagStack::spring},
                                       {"tag 1", Phase::enter, Kind::bottom, TagStack::spring}}));
    scene.stack->settle();
    EXPECT_FALSE(scene.stack->isAnimating());
    scene.stack->clearTransitions();

    // Back to three tags: the pill goes and tag 2 returns. All three changes share the one curve
    // that belongs to expiring.
    scene.model().expireTag(1);
    EXPECT_EQ(scene.stack->transitions(),
              (std::vector<Transition>{{"pill", Phase::leave, Kind::fade, Motion::Curve::easeIn(0.45)},
                                       {"tag 1", Phase::leave, Kind::shrink, Motion::Curve::easeIn(0.45)},
                                       {"tag 2", Phase::enter, Kind::bottom, Motion::Curve::easeIn(0.45)}}));
    scene.stack->clearTransitions();
    // File 2 still waits, so its tag shrinks. A tag whose file has moved leaves sideways.
    scene.model().dismissTag(2);
    EXPECT_EQ(scene.stack->transitions().front(),
              (Transition{"tag 2", Phase::leave, Kind::shrink, Motion::Curve::easeOut(0.3)}));
}

TEST(TagStack, ReducedMotionFadesEverythingAndTheSpringBecomesAShortEaseOut) {
    // The last value in Appearance asks for reduced motion.
    TagScene scene(files(2), {1}, {9, Appearance{ColorScheme::dark, true}});
    scene.stack->clearTransitions();
    scene.model().showTag(2);
    scene.model().expireTag(1);
    // Each kind becomes a fade. Just the spring is exchanged for another curve; the 0.45 s of
    // expiring stays as it is.
    EXPECT_EQ(scene.stack->transitions(),
              (std::vector<Transition>{{"tag 2", Phase::enter, Kind::fade, Motion::Curve::easeOut(0.15)},
                                       {"tag 1", Phase::leave, Kind::fade, Motion::Curve::easeIn(0.45)}}));
}

TEST(TagStack, ReturnActsOnTheNewestTagOnly) {
    std::vector<Departure> all = files(3);
    for (Departure& d : all)
        d.proposal.reset(); // unsorted: the primary action asks for a folder
    TagScene scene(all, ids(3));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The key goes to the stack itself, which has to pass it on to the right tag.
    QApplication::sendEvent(scene.stack.get(), &key);
    // A single call, naming file-3, shows that the two older tags did nothing.
    EXPECT_EQ(scene.kit.effects.calls, (std::vector<std::string>{"chooseFolder Move “file-3.pdf” to… @ " +
                                                                 scene.kit.home.path() + " [Move Here]"}));
}

// A tray app shows thousands of tags over weeks: each new tag moves the ones shown before it, often
// before their last move has run out, and nothing of that may stay behind.
TEST(TagStack, ManyTagsComingAndGoingLeaveNothingBehind) {
    constexpr std::uint64_t count = 200;
    TagScene scene(files(count), {});
    const auto animations = [&] {
        // Objects given to deleteLater() stay children until their deferred delete is delivered.
        // No event loop runs here, so it is delivered by hand before counting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return scene.stack->findChildren<QVariantAnimation*>().size();
    };
    for (std::uint64_t id = 1; id <= count; ++id) {
        scene.model().showTag(id);
        scene.ticks(1); // each arrives while the ones before are still moving
        // Dismisses the tag that came mostTags rounds earlier, so the column stays full while it
        // changes. The ids are unsigned, so the comparison has to come before the subtraction.
        if (id > TagStack::mostTags) scene.model().dismissTag(id - TagStack::mostTags);
    }
    scene.stack->settle();
    EXPECT_EQ(animations(), 0);
    // The record of transitions is limited as well, or it would grow with each tag over the weeks.
    EXPECT_LE(scene.stack->transitions().size(), TagStack::transitionsKept);
    EXPECT_TRUE(std::ranges::any_of(scene.stack->transitions(),
                                    [&](const Transition& t) { return t.item == "tag " + std::to_string(count); }))
        << "the latest are the ones kept";
}

// Thousands of files unpacked at once arrive within one turn of the loop: the column is laid out once,
// for the newest three, and the tags of the others are never made only to leave again.
TEST(TagStack, ArrivalsOfOneTurnAreShownTogether) {
    // The other tests read the stack right after showTag() with no event loop running. Here the
    // calls come from inside a running loop, where the layout waits for the turn to end.
    constexpr std::uint64_t count = 200;
    TagScene scene(files(count), {});
    scene.stack->clearTransitions();
    QEventLoop loop;
    // The zero timer fires once exec() runs, which puts the 200 arrivals into a single turn. The
    // lambda captures by reference, and that holds because exec() returns before this function
    // does.
    QTimer::singleShot(0, [&] {
        for (std::uint64_t id = 1; id <= count; ++id)
            scene.model().showTag(id);
        EXPECT_TRUE(scene.stack->shownTags().empty()) << "laid out before the turn ended";
        QTimer::singleShot(0, &loop, &QEventLoop::quit); // after the column's pass
    });
    loop.exec();
    EXPECT_EQ(scene.stack->shownTags(), (std::vector<std::uint64_t>{198, 199, 200}));
    EXPECT_EQ(scene.stack->pill()->text().toStdString(), "+197 more on the board");
    // Four entrances and no leaving prove a single layout pass. Had each arrival been laid out by
    // itself, tags 1 to 197 would have entered and left again.
    EXPECT_EQ(scene.stack->transitions(),
              (std::vector<Transition>{{"pill", Phase::enter, Kind::fade, TagStack::spring},
                                       {"tag 198", Phase::enter, Kind::bottom, TagStack::spring},
                                       {"tag 199", Phase::enter, Kind::bottom, TagStack::spring},
                                       {"tag 200", Phase::enter, Kind::bottom, TagStack::spring}}));
}

} // namespace
} // namespace lumaro
