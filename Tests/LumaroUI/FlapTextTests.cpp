/*
 * Checks a text made of fixed cells that turn through random characters before they rest on a new
 * word. Most tests set a text, step the turn by hand with advance and compare the cells shown, so
 * no timer or event loop is needed. Seeded generators make the random characters repeatable.
 */
#include "LumaroUI/Look/FlapText.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <vector>

namespace lumaro {
namespace {

FlapText::Style style(int width, FlapText::Alignment alignment = FlapText::Alignment::trailing) {
    return {.width = width, .size = 12, .color = Qt::white, .alignment = alignment};
}

// Every frame of one turn: the cells shown after each step, until the text rests.
std::vector<QString> turnFrames(FlapText& flap, const QString& to) {
    std::vector<QString> frames;
    // setText may change the text at once; the loop then does not run and the result is empty.
    // Otherwise each frame is stored before its step, so frame 0 is what setText left and the last
    // frame already shows the whole target.
    flap.setText(to);
    while (flap.isTurning()) {
        frames.push_back(flap.shown());
        flap.advance();
    }
    return frames;
}

TEST(FlapText, PadsToItsCellsByAlignment) {
    const struct {
        const char* text;
        int width;
        FlapText::Alignment alignment;
        const char* shown;
    } cases[] = {
        {"moving", 9, FlapText::Alignment::leading, "MOVING   "},
        {"moving", 9, FlapText::Alignment::trailing, "   MOVING"},
        {"archived", 3, FlapText::Alignment::trailing, "ARCHIVED"},
        {"", 2, FlapText::Alignment::leading, "  "},
    };
    // Padding goes on the side away from the alignment, and a word longer than its width is kept
    // whole: "archived" in 3 cells still shows 8 letters.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const FlapText flap(c.text, style(c.width, c.alignment));
        EXPECT_EQ(flap.shown().toStdString(), c.shown);
        EXPECT_FALSE(flap.isTurning()); // coming on screen shows the word at once
    }
}

TEST(FlapText, CellsComeToRestOneAStepFromTheLeftAfterThreeTurns) {
    // The flap is given a pointer to the generator, so the generator is declared first and
    // outlives it.
    QRandomGenerator random(19);
    FlapText flap("   MOVE", style(7));
    flap.setRandomSource(&random);
    const QString target = "  PAUSE";
    const std::vector<QString> frames = turnFrames(flap, target);

    // The last cell, j = 6, rests on step 9; counting from step 0 makes ten frames.
    ASSERT_EQ(frames.size(), 7u + 3u); // n + 3 steps of 42 ms
    for (int k = 0; k < int(frames.size()); ++k) {
        for (int j = 0; j < 7; ++j) {
            SCOPED_TRACE(testing::Message() << "step " << k << " cell " << j);
            const QChar cell = frames[std::size_t(k)][j];
            if (j < 2) {
                EXPECT_EQ(cell, u' '); // blank before and after: never turns
            } else if (k >= j + 3) {
                // Cell 2 rests from step 5 and cell 6 from step 9; a cell that has come to rest
                // must not turn again.
                EXPECT_EQ(cell, target[j]);
            } else {
                EXPECT_TRUE(FlapText::pool.contains(cell)); // a space that becomes a letter turns too
            }
        }
    }
    EXPECT_EQ(flap.shown(), target);
    EXPECT_EQ(std::count(flap.flipping().begin(), flap.flipping().end(), true), 0);
}

TEST(FlapText, SeededSourceGivesTheseFrames) {
    // The fixed seed pins the pool, the number of draws and their order: changing one of these can
    // change the frames below even when the timing stays right.
    QRandomGenerator random(2026);
    FlapText flap("MOVING", style(6));
    flap.setRandomSource(&random);
    // Nine steps; from the fourth on one more cell rests on "PAUSED" each step.
    const char* expected = "DUBJIA|JWDJE4|U8QZ2F|PDIARV|PAIGNW|PAUIUD|PAUS6T|PAUSE4|PAUSED";
    QStringList frames;
    for (const QString& frame : turnFrames(flap, "paused")) {
        frames.append(frame);
    }
    EXPECT_EQ(frames.join(u'|').toStdString(), expected);
}

TEST(FlapText, ChangesAtOnceWhenMotionIsReducedOrTheCellsChange) {
    FlapText reduced("MOVE", style(8));
    // Must come before setText, which decides whether a turn starts.
    reduced.setReduceMotion(true);
    reduced.setText("moving");
    EXPECT_FALSE(reduced.isTurning());
    EXPECT_EQ(reduced.shown(), "  MOVING");

    // Motion is allowed here; the text still changes at once because eight letters do not fit the
    // four cells, and the cell count grows to 8.
    FlapText grows("MOVE", style(4));
    grows.setText("ARCHIVED");
    EXPECT_FALSE(grows.isTurning());
    EXPECT_EQ(grows.shown(), "ARCHIVED");
    EXPECT_EQ(grows.cellCount(), 8);
}

TEST(FlapText, ASecondChangeStartsAFullTurnFromTheCellsShown) {
    QRandomGenerator random(7);
    FlapText flap("MOVE", style(6));
    flap.setRandomSource(&random);
    flap.setText("MOVING");
    flap.advance();
    flap.advance();
    const QString midway = flap.shown();
    const std::vector<QString> frames = turnFrames(flap, "PAUSED");
    // Six cells need 6 + 3 = 9 frames again. Had the two steps already taken counted, cell 0 would
    // rest on frame 1 and the turn would end early.
    EXPECT_EQ(frames.size(), 9u);
    // Cell 0 rests on step 3 of the new turn, not of the old one.
    EXPECT_NE(frames[2][0], u'P');
    EXPECT_EQ(frames[3][0], u'P');
    EXPECT_NE(midway, flap.shown());
    EXPECT_EQ(flap.shown(), "PAUSED");
}

TEST(FlapText, AccessibilityHearsTheWordCapitalisedNeverTheTurningCells) {
    QRandomGenerator random(1);
    FlapText flap("MOVE", style(8));
    flap.setRandomSource(&random);
    flap.setText("moving files");
    flap.advance();
    EXPECT_EQ(flap.accessibleName(), "Moving Files");
    // Letters after the first are lowered too, so text in capitals is not left as it is.
    EXPECT_EQ(FlapText::capitalised("ARCHIVED"), "Archived");
}

TEST(FlapText, TakesEightCellsOfTwelvePointsInItsNaturalWidth) {
    const FlapText flap("MOVE", style(8));
    // One cell is 7.44 points wide; the size hint below rounds the total of 59.52 up to a whole
    // 60.
    EXPECT_DOUBLE_EQ(flap.cellWidth() * 8, 59.52);
    EXPECT_EQ(flap.sizeHint().width(), 60);
    // Semibold, fixed-width, tracked by six hundredths of its size.
    EXPECT_EQ(flap.font().weight(), QFont::DemiBold);
    EXPECT_TRUE(flap.font().fixedPitch());
    EXPECT_EQ(flap.font().letterSpacingType(), QFont::AbsoluteSpacing);
    // 12 × 0.06 = 0.72, while the nearest 64th is 46/64 = 0.71875, so the tolerance is one such
    // step.
    EXPECT_NEAR(flap.font().letterSpacing(), 12 * 0.06, 1.0 / 64); // Qt keeps it in 64ths
}

} // namespace
} // namespace lumaro
