/*
 * Checks where the tag panel is placed, when it appears, resizes and hides, and how it is masked
 * when no compositor is there. The placement and outline tests call static functions with plain
 * geometry; the others build an app model, change its state through test access, run the event
 * loop and read the real widget. Delays run on the kit's clock, so a test advances that clock to
 * just before and just after a deadline. One more test covers the message for a shortcut that is
 * already taken.
 */
#include "Lumaro/App/HotKeys.h"
#include "Lumaro/Panels/TagPanel.h"
#include "LumaroUI/Tags/TagStack.h"
#include "Support/ModelKit/ModelKit.h"

#include <QApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace lumaro {
namespace {

// Rectangles are written in the same coordinates as the pointer and the expected frames; the flip
// converts them to the ones the layout holds.
ScreenFrames screen(QRect frame, QRect visible, ScreenFlip flip) {
    return {flip.toScreen(QRectF(frame)), flip.toScreen(QRectF(visible))};
}

TEST(TagPanel, ThePanelSitsBottomRightOnThePointersScreen) {
    // Two screens side by side; the left one has a panel of 30 pixels along its bottom.
    const ScreenFlip flip{800};
    ActiveScreen::Layout layout{{screen({0, 0, 1280, 800}, {0, 0, 1280, 770}, flip),
                                 screen({1280, 0, 1920, 1080}, {1280, 0, 1920, 1080}, flip)},
                                0,
                                flip};
    struct Case {
        QPoint pointer;
        QRect expected;
    };
    // The frame ends at the usable area's right and bottom edges: on the first screen x is 1280 -
    // 388 = 892 and y is 770 - 200 = 570, clear of the bottom panel. The first screen covers
    // columns 0 to 1279, so a pointer at 1280 is on the second.
    const Case cases[] = {
        {{10, 10}, {1280 - 388, 770 - 200, 388, 200}},
        {{1500, 900}, {1280 + 1920 - 388, 1080 - 200, 388, 200}},
        {{-50, -50}, {1280 - 388, 770 - 200, 388, 200}},          // off every screen: the primary one
        {{1280, 400}, {1280 + 1920 - 388, 1080 - 200, 388, 200}}, // the second screen's first column
    };
    for (const Case& c : cases)
        EXPECT_EQ(TagPanel::frameFor(layout, c.pointer, {388, 200}), c.expected) << c.pointer.x();
    // A layout without screens gives no frame, not a made-up one.
    EXPECT_EQ(TagPanel::frameFor({}, {0, 0}, {388, 200}), std::nullopt);
    // A stack that asks for no height still has a window, one pixel high.
    EXPECT_EQ(TagPanel::frameFor(layout, {10, 10}, {388, 0}), QRect(1280 - 388, 770 - 1, 388, 1));
}

TEST(TagPanel, TheTagsKeepClearOfTheOpenBoardOnEveryEdge) {
    const ScreenFlip flip{800};
    const ActiveScreen::Layout layout{{screen({0, 0, 1280, 800}, {0, 0, 1280, 770}, flip)}, 0, flip};
    const QSize stack{388, 200};
    struct Case {
        const char* edge;
        QRect board;
        QRect expected;
    };
    // Unhindered, the stack takes x 892 and y 570. The bottom board starts at y 231 and reaches
    // past x 892, so the stack ends at 231. The right board starts at x 820, so the stack moves
    // left to 432. The left board ends at x 460 and the top one at y 539, so neither moves it. The
    // last board leaves only the 60 rows above it.
    const Case cases[] = {
        // The board's usual size on the bottom edge of a small screen: the tags go above it.
        {"bottom", {188, 231, 904, 539}, {1280 - 388, 231 - 200, 388, 200}},
        {"right", {820, 100, 460, 600}, {820 - 388, 770 - 200, 388, 200}},
        {"left, beside the tags' corner", {0, 100, 460, 600}, {1280 - 388, 770 - 200, 388, 200}},
        {"top, above the tags' corner", {188, 0, 904, 539}, {1280 - 388, 770 - 200, 388, 200}},
        // Nowhere holds the whole stack: the largest strip, the stack cut to it.
        {"almost everything", {0, 60, 1280, 710}, {1280 - 388, 0, 388, 60}},
    };
    for (const Case& c : cases) {
        const auto frame = TagPanel::frameFor(layout, {10, 10}, stack, c.board);
        // The frame is dereferenced below, so a missing one has to stop the test here.
        ASSERT_TRUE(frame) << c.edge;
        EXPECT_EQ(*frame, c.expected) << c.edge;
        EXPECT_FALSE(frame->intersects(c.board)) << c.edge;
    }
}

TEST(TagPanel, WithoutACompositorTheWindowIsCutToTheRoundedCards) {
    // The cards cover rows 14 to 73 and 82 to 141, which leaves rows 74 to 81 as the gap that the
    // point at y 78 probes.
    const QRegion cards = QRegion(14, 14, 360, 60) + QRegion(14, 82, 360, 60);
    const QRegion outline = TagPanel::outline(cards);
    EXPECT_TRUE(outline.contains(QPoint(194, 44)));
    EXPECT_TRUE(outline.contains(QPoint(194, 112)));
    EXPECT_TRUE(outline.contains(QPoint(16, 44)));   // the middle of a card's side
    EXPECT_FALSE(outline.contains(QPoint(15, 15)));  // a rounded corner
    EXPECT_FALSE(outline.contains(QPoint(194, 78))); // between the cards
    EXPECT_FALSE(outline.contains(QPoint(5, 5)));    // the stack's margin
    // No cards: nothing of the window shows, rather than all of it.
    EXPECT_FALSE(TagPanel::outline({}).isEmpty());
    // Qt takes an empty mask as no mask at all, so hiding everything needs a region that isn't
    // empty but lies outside the window.
    EXPECT_FALSE(TagPanel::outline({}).intersects(QRect(0, 0, 388, 200)));
}

TEST(HotKeys, ATakenPauseShortcutSaysWhichOne) {
    const KeyShortcut shortcut{35, KeyShortcut::control | KeyShortcut::option, "P"};
    // The expected text is built from display(), so the test holds however the keys are spelled.
    EXPECT_EQ(HotKeys::takenProblem(shortcut),
              shortcut.display() + " is taken by another app. Choose a different shortcut.");
}

// Widgets need the application object before the model's tests make a core one.
struct WidgetsApplication : ::testing::Environment {
    void SetUp() override {
        // QApplication keeps references to argc and argv for its whole life, so they are static
        // and outlive this call.
        static int argc = 1;
        static char name[] = "lumaro-shell-tests";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process, so an existing one is kept.
        if (!qApp) new QApplication(argc, argv);
    }
};
// Registered during static initialisation, ahead of the test run; googletest takes ownership of
// the environment. The variable exists only to make that call happen.
[[maybe_unused]] const auto* const widgetsApplication =
    ::testing::AddGlobalTestEnvironment(new WidgetsApplication);

// Member order matters: the kit builds the model, and the panel is constructed from both, so it is
// also destroyed before them. The pointer is pinned to (10, 10) so that the real mouse has no say
// in the screen chosen.
struct TagPanelModel : ::testing::Test {
    test::ModelKit kit;
    AppModel& model = kit.build(test::ModelOptions().alreadyWelcomed());
    TagPanel panel{model, kit.time, Appearance{}, {.pointer = [] { return QPoint(10, 10); }}};

    // The second pass gives work queued during the first one its chance to run.
    void turn() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

TEST_F(TagPanelModel, TheAutomaticOfferKeepsThePanelUpAndItHidesLateWhenAllIsGone) {
    turn();
    EXPECT_FALSE(panel.isVisible());

    const Uuid route = Uuid::parse("11111111-1111-4111-8111-111111111111").value();
    test::AppModelTestAccess::editState(
        model, [&](LumaroState& s) { s.routes.push_back(test::extRoute("pdf", kit.home / "Documents")); });
    // The id is overwritten with a known one so that the offer below can refer to this route.
    test::AppModelTestAccess::editState(model, [&](LumaroState& s) { s.routes.back().id = route; });
    test::AppModelTestAccess::setAutoOffer(model, route);
    turn();
    ASSERT_TRUE(panel.hasContent());
    EXPECT_TRUE(panel.isVisible());

    test::AppModelTestAccess::setTags(model, {});
    turn();
    EXPECT_TRUE(panel.isVisible()) << "the offer alone keeps the panel";

    test::AppModelTestAccess::setAutoOffer(model, std::nullopt);
    turn();
    panel.stack().settle();
    turn();
    // Visible after 590 ms and gone after 610 ms: the two checks bracket the hide delay without
    // real waiting.
    kit.time.advance(std::chrono::milliseconds(590));
    EXPECT_TRUE(panel.isVisible());
    kit.time.advance(std::chrono::milliseconds(20));
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(TagPanelModel, AnOfferMadeWhileTheBoardIsOpenShowsWhenItCloses) {
    const Uuid route = Uuid::parse("22222222-2222-4222-8222-222222222222").value();
    test::AppModelTestAccess::editState(model, [&](LumaroState& s) {
        s.routes.push_back(test::extRoute("pdf", kit.home / "Documents"));
        s.routes.back().id = route;
    });
    model.setBoardOpen(true);
    test::AppModelTestAccess::setAutoOffer(model, route);
    turn();
    EXPECT_FALSE(panel.hasContent()) << "the board shows the offer's route itself";
    EXPECT_FALSE(panel.isVisible());

    // Closing the board is the only change made here; the offer isn't set again, so it must have
    // been kept while the board was open.
    model.setBoardOpen(false);
    turn();
    EXPECT_TRUE(panel.hasContent());
    EXPECT_TRUE(panel.isVisible());
}

// Puts three waiting files in the model, numbered 1 to 3, so that show() can pick tags by those
// numbers.
struct TagPanelWithTags : TagPanelModel {
    void SetUp() override {
        test::AppModelTestAccess::setDepartures(model, {test::waiting(1, "a.pdf", std::nullopt),
                                                        test::waiting(2, "b.pdf", std::nullopt),
                                                        test::waiting(3, "c.pdf", std::nullopt)});
    }
    // The stack is settled only after the event loop has brought it the new tags, and the loop
    // runs again so that the window can follow the stack's new size.
    void show(std::vector<std::uint64_t> ids) {
        test::AppModelTestAccess::setTags(model, std::move(ids));
        turn();
        panel.stack().settle();
        turn();
    }
};

TEST_F(TagPanelWithTags, TheWindowShrinksLateAndGrowsAtOnce) {
    show({1, 2});
    const int two = panel.height();
    show({1, 2, 3});
    const int three = panel.height();
    ASSERT_GT(three, two) << "a new tag grows the window at once";

    show({1, 2});
    // Still the old height at 540 ms and the new one at 560 ms, which brackets the shrink delay.
    kit.time.advance(std::chrono::milliseconds(540));
    EXPECT_EQ(panel.height(), three) << "the card's exit still runs";
    kit.time.advance(std::chrono::milliseconds(20));
    EXPECT_EQ(panel.height(), two);
    // The panel is anchored at the bottom, so a smaller height must move its top edge and not its
    // lower one.
    EXPECT_EQ(panel.geometry().bottom(), panel.screen()->availableGeometry().bottom());

    // A tag arriving while a shrink waits: placed for the new size at once, the shrink dropped.
    show({1});
    show({1, 3});
    EXPECT_EQ(panel.height(), two);
    // 600 ms is past the shrink delay, so a shrink to one card left over from show({1}) would have
    // shown by now.
    kit.time.advance(std::chrono::milliseconds(600));
    EXPECT_EQ(panel.height(), two);
}

TEST_F(TagPanelWithTags, ATagArrivingWithinTheHideDelayKeepsThePanelUp) {
    int hides = 0;
    // Counts Hide events, because a panel that hid and came straight back would still pass a check
    // of isVisible() at the end. Returning false lets the events go on to the panel.
    struct HideCounter : QObject {
        int& count;
        explicit HideCounter(int& c) : count(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Hide) ++count;
            return false;
        }
    } counter{hides};
    panel.installEventFilter(&counter);

    show({1});
    ASSERT_TRUE(panel.isVisible());
    show({});
    // 400 ms is inside the hide delay, and the further 1000 ms runs well past it, so a hide that
    // was still pending would be counted.
    kit.time.advance(std::chrono::milliseconds(400));
    show({2});
    kit.time.advance(std::chrono::milliseconds(1000));
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(hides, 0);

    // A panel that was hidden takes a smaller stack's frame at once.
    show({1, 2, 3});
    const int three = panel.height();
    show({});
    kit.time.advance(std::chrono::milliseconds(600));
    ASSERT_FALSE(panel.isVisible());
    show({3});
    EXPECT_TRUE(panel.isVisible());
    EXPECT_LT(panel.height(), three);
    // The counter is a local and goes before the fixture's panel does, so the filter comes off
    // first.
    panel.removeEventFilter(&counter);
}

// Adds a second panel on the same model, told that there is no compositor; the inherited one stays
// as the comparison.
struct TagPanelWithoutCompositor : TagPanelModel {
    TagPanel bare{
        model, kit.time, Appearance{}, {.pointer = [] { return QPoint(10, 10); }, .compositor = false}};
};

TEST_F(TagPanelWithoutCompositor, TheWindowShowsTheCardsAndNotItsMargins) {
    const Uuid route = Uuid::parse("33333333-3333-4333-8333-333333333333").value();
    test::AppModelTestAccess::editState(model, [&](LumaroState& s) {
        s.routes.push_back(test::extRoute("pdf", kit.home / "Documents"));
        s.routes.back().id = route;
    });
    test::AppModelTestAccess::setAutoOffer(model, route);
    turn();
    bare.stack().settle();
    turn();
    ASSERT_TRUE(bare.isVisible());
    const QRegion mask = bare.mask();
    // The cards' region is in the stack's coordinates and the mask in the window's, so the stack's
    // position is added before they are compared.
    const QRect card = bare.stack().cardsRegion().boundingRect().translated(bare.stack().pos());
    ASSERT_FALSE(card.isEmpty());
    EXPECT_TRUE(mask.contains(card.center()));
    EXPECT_FALSE(mask.contains(QPoint(2, 2))) << "the margin would show as a black band";
    // The mask may reach one pixel past the cards on each side, and no further.
    EXPECT_TRUE(card.adjusted(-1, -1, 1, 1).contains(mask.boundingRect()));
    EXPECT_TRUE(panel.mask().isEmpty()) << "with a compositor the margins are transparent instead";
}

} // namespace
} // namespace lumaro
