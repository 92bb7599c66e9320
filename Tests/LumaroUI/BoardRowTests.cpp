/*
 * Checks what a board row says and where it can be clicked: the texts BoardRow derives from its
 * fields, the columns RowGrid lays out, and the part RowPainter finds under a point. The hit tests
 * take their rects from RowPainter and aim at the centres, so they do not repeat the layout's
 * numbers.
 */
#include "LumaroUI/Board/BoardRow.h"
#include "LumaroUI/Look/Font.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>
#include <limits>

namespace lumaro {
namespace {

// Shortening recognises this separator, spaces included, and not a slash, so expected labels must
// be joined with it.
const QString sep = QStringLiteral(" \u203A ");

QString path(std::initializer_list<const char*> parts) {
    QStringList list;
    for (const char* p : parts) {
        list << QString::fromUtf8(p);
    }
    return list.join(sep);
}

// Truncating keeps 100% for a finished copy: 0.999 reads 99%. NaN needs its own case because
// ordered comparisons with it are false, so a plain clamp may let it through.
TEST(BoardRow, PercentTruncatesAndClamps) {
    const struct {
        double fraction;
        const char* text;
    } cases[] = {
        {0, "0%"},   {-0.2, "0%"},  {0.4567, "45%"}, {0.999, "99%"},
        {1, "100%"}, {1.7, "100%"}, {0.5, "50%"},    {std::numeric_limits<double>::quiet_NaN(), "0%"}};
    for (const auto& c : cases) {
        EXPECT_EQ(BoardRow::percent(c.fraction), QString::fromUtf8(c.text)) << c.fraction;
    }
}

// The number counts the parts kept. The ellipsis comes on top of them, and only when something was
// dropped. A text without the separator is a single part and comes back whole.
TEST(BoardRow, ShortenedKeepsTheLastParts) {
    const QString five = path({"A", "B", "C", "D", "E"});
    const QString ellipsis = QStringLiteral("\u2026");
    EXPECT_EQ(BoardRow::shortened(five, 3), ellipsis + sep + path({"C", "D", "E"}));
    EXPECT_EQ(BoardRow::shortened(five, 2), ellipsis + sep + path({"D", "E"}));
    EXPECT_EQ(BoardRow::shortened(five, 5), five);
    EXPECT_EQ(BoardRow::shortened(path({"A", "B"}), 2), path({"A", "B"}));
    EXPECT_EQ(BoardRow::shortened(path({"A", "B"}), 3), path({"A", "B"}));
    EXPECT_EQ(BoardRow::shortened(QStringLiteral("Documents/Work"), 1), QStringLiteral("Documents/Work"));
}

TEST(BoardRow, GateLineFallsBackToFewerPartsOnlyWhenTooWide) {
    const QFont font = Font::system(12.5);
    const QString longLabel =
        path({"Projects", "Clients", "Harbour Lights Foundation", "Annual Reports", "2026"});
    const double width = RowGrid::gateWidth;
    // Stops the test if the label fits as it is, since the fallback would then not be exercised.
    ASSERT_GT(QFontMetricsF(font).horizontalAdvance(longLabel), width);
    const QString fitted = BoardRow::fittingGateSub(longLabel, font, width);
    // Whether three parts fit or only two depends on the fonts installed, so either is accepted as
    // long as the result is within the width.
    EXPECT_TRUE(fitted == BoardRow::shortened(longLabel, 3) || fitted == BoardRow::shortened(longLabel, 2));
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(fitted), width);
    EXPECT_EQ(BoardRow::fittingGateSub(path({"Documents", "Finance"}), font, width),
              path({"Documents", "Finance"}));
    // Nothing fits a tiny column: the last two parts, left to be elided when drawn.
    EXPECT_EQ(BoardRow::fittingGateSub(longLabel, font, 10), BoardRow::shortened(longLabel, 2));
}

// Hover, selected or selecting is each enough, but only on a selectable row: the first case sets
// all three and still shows nothing.
TEST(BoardRow, CheckBoxShowsOnlyForSelectableRows) {
    const struct {
        bool selectable, hover, selected, selecting, shows;
    } cases[] = {
        {false, true, true, true, false}, {true, false, false, false, false},
        {true, true, false, false, true}, {true, false, true, false, true},
        {true, false, false, true, true},
    };
    for (const auto& c : cases) {
        BoardRow row;
        row.selectable = c.selectable;
        row.selected = c.selected;
        row.selecting = c.selecting;
        EXPECT_EQ(row.showsCheck(c.hover), c.shows) << c.selectable << c.hover << c.selected << c.selecting;
    }
}

// The status is put in lower case for speech and the time is left out. The check box's texts name
// what a click would do, not the present state, so a selected row says Deselect.
TEST(BoardRow, SpokenLabelCarriesNameGateStatusAndCopy) {
    BoardRow row;
    row.name = QStringLiteral("IMG_2231.jpg");
    row.gate = QStringLiteral("Phone");
    row.status = QStringLiteral("MOVING");
    row.time = QStringLiteral("5m");
    EXPECT_EQ(row.accessibleLabel(), QStringLiteral("IMG_2231.jpg, Phone, moving"));
    row.progress = 0.42;
    EXPECT_EQ(row.accessibleLabel(), QStringLiteral("IMG_2231.jpg, Phone, moving, 42% copied"));
    row.selected = true;
    EXPECT_EQ(row.checkAccessibleName(), QStringLiteral("Deselect IMG_2231.jpg"));
    EXPECT_EQ(row.checkToolTip(), QStringLiteral("Deselect"));
    row.selected = false;
    EXPECT_EQ(row.checkToolTip(), QStringLiteral("Select (Ctrl+click a row, Shift+click for a range)"));
}

// Across 780 points the file column runs from 22 to 308, gate from 324 to 574, status from 590 to
// 698 and time from 714 to 758. A wider row gives the extra to the file column, which gets 286
// here.
TEST(RowGrid, FixedColumnsAndTheFileColumnTakesTheRest) {
    const RowGrid grid = RowGrid::across(QRectF(0, 0, 780, 50));
    EXPECT_DOUBLE_EQ(grid.file.left(), 22);
    EXPECT_DOUBLE_EQ(grid.time.right(), 780 - 22);
    EXPECT_DOUBLE_EQ(grid.gate.width(), 250);
    EXPECT_DOUBLE_EQ(grid.status.width(), 108);
    EXPECT_DOUBLE_EQ(grid.time.width(), 44);
    EXPECT_DOUBLE_EQ(grid.gate.left() - grid.file.right(), 16);
    EXPECT_DOUBLE_EQ(grid.status.left() - grid.gate.right(), 16);
    EXPECT_DOUBLE_EQ(grid.time.left() - grid.status.right(), 16);
    EXPECT_DOUBLE_EQ(grid.file.width(), 780 - 44 - 3 * 16 - 250 - 108 - 44);
}

// Where a click lands decides which command runs.
TEST(RowPainter, ClicksReachCheckBoxHoverButtonAndStatusControl) {
    const QRectF rect(0, 0, 780, RowPainter::height());
    BoardRow row;
    row.selectable = true;
    row.hoverAction = RowAction{QStringLiteral("UNDO"), QStringLiteral("Undo move of a"), [] {}};
    const QPointF check = RowPainter::checkRect(rect).center();
    const QPointF button = RowPainter::hoverButtonRect(rect, *row.hoverAction).center();
    // In a grid 780 wide, x 200 lies in the file column, away from the gate, status and time
    // columns.
    const QPointF middle(200, rect.center().y());

    EXPECT_EQ(RowPainter::hit(rect, row, true, check), RowPart::check);
    EXPECT_EQ(RowPainter::hit(rect, row, false, check), RowPart::row); // no check box shown
    EXPECT_EQ(RowPainter::hit(rect, row, true, button), RowPart::hoverButton);
    // The button exists only under the pointer; otherwise its area belongs to the row, and a click
    // there must not reach the action.
    EXPECT_EQ(RowPainter::hit(rect, row, false, button), RowPart::row);
    EXPECT_EQ(RowPainter::hit(rect, row, true, middle), RowPart::row);
    EXPECT_EQ(RowPainter::hit(rect, row, true, QPointF(900, 5)), RowPart::none);

    // A status control wins over the hover button, under the pointer and while copying.
    row.progress = 0.5;
    // The hover action stays set, so this case has both candidates present and shows which one
    // wins.
    row.statusControl =
        RowControl{[] { return QSizeF(60, 28); }, {}, {}, QStringLiteral("Mode"), QStringLiteral("Off")};
    const QPointF control = RowPainter::statusControlRect(rect, *row.statusControl).center();
    EXPECT_EQ(RowPainter::hit(rect, row, true, control), RowPart::statusControl);
}

} // namespace
} // namespace lumaro
