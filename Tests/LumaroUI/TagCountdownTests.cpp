/*
 * Drives tags through a TagScene, which joins a model, a stack of tag views and a clock that moves
 * when told to. A test changes the model or sends an event, lets ticks pass and reads the result
 * back from the tag, the stack's record of transitions or the model. A tag's remaining share
 * starts at 1 and loses 0.1 divided by its lifetime in seconds on each counted tick; the tag goes
 * when nothing is left. The later tests leave the countdown aside and check what a tag shows and
 * what its buttons do to the model.
 */
#include "LumaroUI/Look/FlapText.h"
#include "LumaroUI/Look/PercentLabel.h"
#include "LumaroUI/Look/TagButton.h"
#include "LumaroUI/Tags/TagView.h"
#include "TagScene.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPaintEvent>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

// The tag's countdown runs on the model's scheduler, so these tests count its tenths of a second in
// virtual time.
namespace lumaro {
namespace {

using Status = Departure::Status;
using Transition = TagStack::Transition;
using test::TagScene;
using test::waiting;
using test::withStatusFor;

// Gives the same file for the same id, so a test can call it again to build the next state of a
// file that is already in the scene.
Departure file(std::uint64_t id) {
    return waiting(id, "report-" + std::to_string(id) + ".pdf", test::proposal("Finance"));
}

// The tick on which the tag went, counting from 1; 0 when it outlived `most` ticks.
int ticksUntilGone(TagScene& scene, std::uint64_t id, int most) {
    // Counts from the moment of the call, so ticks spent earlier must be taken off the expected
    // number. A tag that had already gone before the call would give 1, not 0.
    for (int tick = 1; tick <= most; ++tick) {
        scene.ticks(1);
        if (!scene.tagged(id)) return tick;
    }
    return 0;
}

TEST(TagCountdown, ExpiresOnTheTickItsLifetimeGives) {
    struct Case {
        const char* what;
        double tagSeconds;
        bool failed;
        int tick;
    };
    // Taking 0.1 from 1 ten times in doubles leaves about 1.4e-16, still above 0, so the
    // half-second case needs an eleventh tick just as 9 s needs a ninety-first. Steps of 0.1/5 and
    // 0.1/15 reach the end on time.
    const Case cases[] = {
        {"default 9 s: ninety steps of 0.1/9 leave a crumb above 0", 9, false, 91},
        {"5 s", 5, false, 50},
        {"15 s", 15, false, 150},
        {"a failure stays at least 15 s", 9, true, 150},
        {"1 s or less steps by 0.1", 0.5, false, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Departure d = file(7);
        if (c.failed) d.failure = "The folder is gone.";
        TagScene scene({d}, {7}, {c.tagSeconds, {}});
        // Stops here if the tag never came up; the count below would otherwise report a misleading
        // 1.
        ASSERT_NE(scene.stack->tag(7), nullptr);
        // 400 lies well above the longest case, 150, so a tag that never expires ends the loop
        // with 0 and fails the check.
        EXPECT_EQ(ticksUntilGone(scene, 7, 400), c.tick);
        // The file still waits on the board; only its tag expired, by the slow ease-in.
        ASSERT_NE(scene.model().departure(7), nullptr);
        EXPECT_EQ(scene.model().departure(7)->status, Status::boarding);
        EXPECT_EQ(scene.stack->transitions().back(),
                  (Transition{"tag 7", Transition::Phase::leave, Transition::Kind::shrink,
                              Motion::Curve::easeIn(0.45)}));
    }
}

// A tick paints only the pixel columns the bar's end crossed, and a paused tag paints nothing.
TEST(TagCountdown, ATickRepaintsOnlyTheEndOfTheBar) {
    struct PaintLog final : QObject {
        std::vector<QRect> rects;
        // Returning false passes the event on, so the tag still paints itself while its rectangles
        // are noted.
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) rects.push_back(static_cast<QPaintEvent*>(event)->rect());
            return false;
        }
    };
    TagScene scene({file(7)}, {7});
    TagView* tag = scene.stack->tag(7);
    // Gets the first full paint out of the way before the filter goes in, or it would be counted
    // as a tick's.
    QApplication::processEvents();
    PaintLog log;
    tag->installEventFilter(&log);
    for (int tick = 0; tick < 5; ++tick) {
        const QRectF before = tag->countdownBar();
        scene.ticks(1);
        // A tick merely asks for a repaint; the paint event comes when events are processed.
        QApplication::processEvents();
        const QRectF after = tag->countdownBar();
        // One paint per tick, no more and no fewer. It is an assertion because back() below needs
        // an entry.
        ASSERT_EQ(log.rects.size(), std::size_t(tick + 1));
        const QRect painted = log.rects.back();
        EXPECT_EQ(painted.top(), tag->height() - TagView::barHeight);
        EXPECT_EQ(painted.height(), TagView::barHeight);
        EXPECT_LE(painted.left(), int(after.right()));
        // QRect::right() is the last pixel inside, one less than left plus width, hence the + 1
        // before comparing with the bar's old end.
        EXPECT_GE(painted.right() + 1, int(std::ceil(before.right())));
        // A full bar is 332 wide and a tick at 9 s takes off 332 × 0.1 / 9, about 3.7, so the
        // strip may be at most 3 + 2 = 5 pixels wide. The 2 allows for a part-covered pixel at
        // either end.
        EXPECT_LE(painted.width(), int(before.width() - after.width()) + 2);
    }
    scene.hover(7, true);
    QApplication::processEvents();
    // Hovering changes the tag and may repaint it; those paints are cleared so that just the five
    // paused ticks count.
    log.rects.clear();
    scene.ticks(5);
    QApplication::processEvents();
    EXPECT_TRUE(log.rects.empty()) << "a paused bar stands still";
}

TEST(TagCountdown, PausesUnderThePointerWhileTheBoardIsOpenWhileMovingAndWhileItsMenuIsOpen) {
    enum class Pause { hover, board, moving, menu };
    for (const Pause pause : {Pause::hover, Pause::board, Pause::moving, Pause::menu}) {
        SCOPED_TRACE(int(pause));
        TagScene scene({file(7)}, {7});
        scene.ticks(30);
        // Compared for equality further down: a paused tick must leave the number untouched, so no
        // tolerance is needed.
        const double before = scene.stack->tag(7)->remaining();
        switch (pause) {
        case Pause::hover:
            scene.hover(7, true);
            break;
        case Pause::board:
            scene.model().setBoardOpen(true);
            break;
        case Pause::moving:
            scene.change(withStatusFor(file(7), Status::moving));
            break;
        case Pause::menu: {
            // The pointer goes from the tag onto its menu: the tag is no longer under it.
            TagView* tag = scene.stack->tag(7);
            // The event carries the position both in the tag and on the screen, so the local point
            // is mapped for the second.
            QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(20, 20), tag->mapToGlobal(QPoint(20, 20)));
            QApplication::sendEvent(tag, &open);
            ASSERT_NE(tag->openMenu(), nullptr);
            break;
        }
        }
        // Far more than the 61 ticks the tag has left, so it could not survive them if it were
        // still counting.
        scene.ticks(300);
        ASSERT_TRUE(scene.tagged(7));
        EXPECT_EQ(scene.stack->tag(7)->remaining(), before);
        // Takes back exactly the cause set above. The moving case does so by putting the waiting
        // file back.
        switch (pause) {
        case Pause::hover:
            scene.hover(7, false);
            break;
        case Pause::board:
            scene.model().setBoardOpen(false);
            break;
        case Pause::moving:
            scene.change(file(7));
            break;
        case Pause::menu:
            scene.stack->tag(7)->openMenu()->close();
            break;
        }
        // It goes on from where it stopped: 30 ticks were counted before the pause.
        EXPECT_EQ(ticksUntilGone(scene, 7, 100), 61);
    }
}

TEST(TagCountdown, AMovedFileClosesItsTagShortlyAfterEvenUnderThePointer) {
    TagScene scene({file(7)}, {7});
    scene.ticks(10);
    // Hovering would hold an ordinary countdown, so the tag can go below only if its closing
    // doesn't depend on it.
    scene.hover(7, true);
    Departure moved = withStatusFor(file(7), Status::departed);
    moved.recordID = Uuid::random();
    scene.change(moved);
    // Brackets the delay to the millisecond: the tag is there at 899 and gone at 900.
    scene.kit.time.advance(std::chrono::milliseconds(899));
    EXPECT_TRUE(scene.tagged(7));
    scene.kit.time.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(scene.tagged(7));
    // A different exit from an expired tag, which shrinks with easeIn(0.45).
    EXPECT_EQ(scene.stack->transitions().back(),
              (Transition{"tag 7", Transition::Phase::leave, Transition::Kind::trailing,
                          Motion::Curve::easeOut(0.3)}));
}

// Here the file has departed before the scene starts, so the tag never sees the change that starts
// the 900 ms closing. It counts down 5 s instead, 50 ticks, and leaves with the curve of a
// dismissed tag.
TEST(TagCountdown, AFileMovedBeforeItsTagCameStaysFiveSecondsAndIsDismissed) {
    Departure moved = withStatusFor(file(7), Status::departed);
    moved.automatic = true;
    moved.recordID = Uuid::random();
    TagScene scene({moved}, {7});
    EXPECT_EQ(scene.stack->tag(7)->lifetime(), 5);
    EXPECT_EQ(ticksUntilGone(scene, 7, 100), 50);
    EXPECT_EQ(scene.stack->transitions().back().curve, Motion::Curve::easeOut(0.3));
}

TEST(TagCountdown, OnlyTheShownTagsCountAndATagComingBackStartsOver) {
    TagScene scene({file(1), file(2), file(3), file(4)}, {1, 2, 3, 4});
    // The stack has room for three, so the oldest has no view yet and tag gives null.
    EXPECT_EQ(scene.stack->tag(1), nullptr);
    scene.ticks(60);
    // The newest three have counted 60 ticks; the fourth waited.
    EXPECT_NEAR(scene.stack->tag(4)->remaining(), 1 - 60 * 0.1 / 9, 1e-9);
    scene.model().dismissTag(4);
    // Lets the dismissed tag finish leaving before the test looks for the one that takes its
    // place.
    scene.stack->settle();
    ASSERT_NE(scene.stack->tag(1), nullptr);
    EXPECT_EQ(scene.stack->tag(1)->remaining(), 1);
    // Tag 2 was shown from the start: 91 - 60 = 31 ticks left.
    EXPECT_EQ(ticksUntilGone(scene, 2, 100), 31);
    // Tag 1 began at 1 when it appeared and has counted the 31 ticks of the line above, so 91 - 31
    // = 60 remain.
    EXPECT_EQ(ticksUntilGone(scene, 1, 100), 60);
}

TEST(TagView, APercentageThatIsNotANumberShowsZero) {
    Departure copying = withStatusFor(file(7), Status::moving);
    copying.progress = 0.42;
    TagScene scene({copying}, {7});
    TagView* tag = scene.stack->tag(7);
    ASSERT_NE(tag->percentLabel(), nullptr);
    EXPECT_EQ(tag->percentLabel()->text().toStdString(), "42%");
    EXPECT_TRUE(tag->cancelButton()->isVisibleTo(tag));
    EXPECT_FALSE(tag->undoButton()->isVisibleTo(tag));
    // While the file is being copied the main button just shows the percentage; stopping is left
    // to the cancel button.
    EXPECT_FALSE(tag->primaryButton()->isEnabled());
    // NaN compares false with everything, so clamping by comparison alone may let it through; the
    // label has to fall back to 0%.
    copying.progress = std::numeric_limits<double>::quiet_NaN();
    scene.change(copying);
    EXPECT_EQ(tag->percentLabel()->text().toStdString(), "0%");
    // The copy is done: the word comes back at once, without turning over.
    Departure moved = withStatusFor(file(7), Status::departed);
    scene.change(moved);
    // The label inside the button has been swapped from percentage to word, so it is asked for
    // anew instead of being kept from before.
    ASSERT_NE(tag->flapText(), nullptr);
    EXPECT_EQ(tag->flapText()->shown().trimmed().toStdString(), "MOVED");
    EXPECT_FALSE(tag->flapText()->isTurning());
    // A move made by the user has no countdown to show; its tag closes by the fixed delay tested
    // above.
    EXPECT_TRUE(tag->countdownBar().isEmpty());
    EXPECT_FALSE(tag->undoButton()->isVisibleTo(tag)) << "a move the user made offers no Undo";
}

TEST(TagView, AnAutomaticMoveOffersUndoAndTheTagLeavesWithIt) {
    Departure moved = withStatusFor(file(7), Status::departed);
    moved.automatic = true;
    TagScene scene({moved}, {7});
    TagView* tag = scene.stack->tag(7);
    EXPECT_FALSE(tag->undoButton()->isVisibleTo(tag)) << "nothing to undo without a record";
    // The record is what Undo needs. It may arrive after the tag is already up, and the button
    // must then appear on the same tag.
    moved.recordID = Uuid::random();
    scene.change(moved);
    ASSERT_TRUE(tag->undoButton()->isVisibleTo(tag));
    EXPECT_FALSE(tag->cancelButton()->isVisibleTo(tag));
    EXPECT_EQ(tag->undoButton()->accessibleName().toStdString(), "Undo move of report-7.pdf");
    tag->undoButton()->click();
    // The tag leaves the model as part of the click; no tick or event loop runs in between.
    EXPECT_TRUE(scene.model().tagIDs().empty());
}

// The name holds both a tag and an entity, so reading it as markup or unescaping it at any step
// would change the text.
TEST(TagView, ShowsTheNameCharacterForCharacter) {
    TagScene scene({waiting(7, "<b>&amp; y.pdf", test::proposal("R&D"))}, {7});
    TagView* tag = scene.stack->tag(7);
    EXPECT_EQ(tag->shownName().toStdString(), "<b>&amp; y.pdf");
    EXPECT_EQ(tag->primaryButton()->accessibleName().toStdString(), "Move <b>&amp; y.pdf to R&D");
    // Looks for the reason inside the text, as the tooltip may carry markup around it.
    EXPECT_TRUE(tag->toolTip().contains(QStringLiteral("Because")));
    EXPECT_EQ(tag->countdownBar().width(), 332);
}

TEST(TagView, AClashAsksItsWholeQuestionAndOffersBothAnswers) {
    Departure d = waiting(7, "Quarterly statement for the household account.pdf", test::proposal("Invoices"));
    d.failure = "“Quarterly statement for the household account.pdf” is already in Invoices. Keep both, or "
                "leave this one in Downloads?";
    d.clash = Departure::Clash{};
    TagScene scene({d}, {7});
    TagView* tag = scene.stack->tag(7);
    EXPECT_EQ(tag->actionWord().toStdString(), "BOTH");
    // Lines come back as laid out, as lists of runs. The failure is a single run in one tone, so
    // the front of a line is all of it.
    QStringList lines;
    for (const auto& line : tag->destinationLines())
        lines << line.front().text;
    // Wrapping drops the space at a line break, and joining with a space puts it back. The result
    // equals the failure only if no word was cut or left out.
    EXPECT_EQ(lines.join(u' ').toStdString(), d.failure->c_str()) << "the question is cut";
    ASSERT_TRUE(tag->leaveButton()->isVisibleTo(tag));
    EXPECT_EQ(tag->leaveButton()->accessibleName().toStdString(),
              "Leave Quarterly statement for the household account.pdf where it is");
    const QRect leave = tag->leaveButton()->geometry();
    // Leaving is on the left and keeping both on the right, even with a file name this long.
    EXPECT_LE(leave.right(), tag->primaryButton()->geometry().left()) << "the two answers overlap";
    tag->leaveButton()->click();
    ASSERT_NE(scene.model().departure(7), nullptr);
    // The file is kept where it is and stays known to the model; it is not removed with the
    // answer.
    EXPECT_EQ(scene.model().departure(7)->status, Status::held);
}

TEST(TagView, TheUnsortedLineShowsWhole) {
    TagScene scene({waiting(7, "mystery.bin", std::nullopt)}, {7});
    const TagView* tag = scene.stack->tag(7);
    // Asserted first, because the next check reads the front line.
    ASSERT_EQ(tag->destinationLines().size(), 1u);
    EXPECT_EQ(tag->destinationLines().front().front().text.toStdString(), "No route yet · choose a folder once");
}

TEST(TagView, HoverShowsTheReasonAndAFailureGrowsTheCard) {
    Departure d = file(7);
    TagScene scene({d}, {7});
    TagView* tag = scene.stack->tag(7);
    const int plainHeight = tag->height();
    scene.hover(7, true);
    // Under the pointer the reason takes the place of the route; the arrow returns as the first
    // run when the pointer leaves.
    EXPECT_EQ(tag->destinationLines().front().front().text.toStdString(), "Because");
    scene.hover(7, false);
    EXPECT_EQ(tag->destinationLines().front().front().text.toStdString(), "→ ");
    d.failure =
        "The system didn't let Lumaro use “report-7.pdf”. Check its permissions in your file manager. "
        "It stays where it is until you try again.";
    scene.change(d);
    // The message is longer than two lines, so without the pointer it stops at the limit of two
    // for a failure.
    EXPECT_EQ(tag->destinationLines().size(), 2u);
    EXPECT_GT(tag->height(), plainHeight);
    scene.hover(7, true);
    // Hovering raises the limit to four, so the same message now shows more of itself.
    EXPECT_GT(tag->destinationLines().size(), 2u);
    EXPECT_LE(tag->destinationLines().size(), 4u);
}

} // namespace
} // namespace lumaro
