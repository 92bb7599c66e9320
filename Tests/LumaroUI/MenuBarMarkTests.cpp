#include "LumaroUI/Look/MenuBarMark.h"

#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <gtest/gtest.h>

namespace lumaro {
namespace {

// The mark's geometry is stated with y pointing up from the rectangle's bottom edge; Qt's y points
// down, so each point is flipped once here.
struct Mark {
    QRectF rect;
    QPainterPath path;

    [[nodiscard]] bool covers(double x, double yUp) const {
        return path.contains(QPointF(rect.left() + x, rect.bottom() - yUp));
    }

    // The bounding box (y up) of the holes inside one tile, away from its rounded corners and the
    // split line: that is, of its letter.
    [[nodiscard]] QRectF letterHoles(double left, double width, double bottom, double height,
                                     double lineMid) const {
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        for (double x = left + 2; x <= left + width - 2; x += 0.05) {
            for (double y = bottom + 2; y <= bottom + height - 2; y += 0.05) {
                if (std::abs(y - lineMid) < 0.5 || covers(x, y)) {
                    continue;
                }
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        }
        return minX > maxX ? QRectF() : QRectF(minX, minY, maxX - minX, maxY - minY);
    }
};

Mark markIn(QRectF rect) {
    return {rect, MenuBarMark::path(rect)};
}

TEST(MenuBarMark, NaturalSizeCoversTilesAndBarAndLeavesLettersLineAndGapsOpen) {
    const Mark mark = markIn(QRectF(0, 0, 18, 16));
    const struct {
        double x;
        double y;
        bool covered;
        const char* what;
    } points[] = {
        {0.8, 5, true, "left tile, lower left"},
        {7.5, 15, true, "left tile, upper right"},
        {10.5, 15, true, "right tile, upper left"},
        {17.2, 5, true, "right tile, lower right"},
        {9, 0.875, true, "bar middle"},
        {4.3, 0.875, true, "bar's left end"},
        {13.7, 0.875, true, "bar's right end"},
        {3.8, 0.875, false, "left of the bar"},
        {14.2, 0.875, false, "right of the bar"},
        {0.5, 9.875, false, "split line, left tile"},
        {17.5, 9.875, false, "split line, right tile"},
        {0.5, 10.1, false, "split line's upper part"},
        {0.5, 10.3, true, "above the split line"},
        {0.5, 9.45, true, "below the split line"},
        {9, 6, false, "between the tiles"},
        {9, 14, false, "between the tiles, high"},
        {9, 2.75, false, "between bar and tiles"},
        {0.1, 0.1, false, "corner rounded away"},
    };
    for (const auto& p : points) {
        EXPECT_EQ(mark.covers(p.x, p.y), p.covered) << p.what;
    }
    // The bar never touches the tiles: the band from 1.75 to 3.75 is empty all the way across.
    for (double y = 1.8; y < 3.75; y += 0.1) {
        for (double x = 0.05; x < 18; x += 0.1) {
            ASSERT_FALSE(mark.covers(x, y)) << x << "," << y;
        }
    }
    // Each letter is cut out and centred on its tile (4.125 and 13.875, 9.875).
    const QRectF left = mark.letterHoles(0, 8.25, 3.75, 12.25, 9.875);
    const QRectF right = mark.letterHoles(9.75, 8.25, 3.75, 12.25, 9.875);
    ASSERT_FALSE(left.isNull());
    ASSERT_FALSE(right.isNull());
    EXPECT_NEAR(left.center().x(), 4.125, 0.15);
    EXPECT_NEAR(left.center().y(), 9.875, 0.15);
    EXPECT_NEAR(right.center().x(), 13.875, 0.15);
    EXPECT_NEAR(right.center().y(), 9.875, 0.15);
    EXPECT_GT(left.height(), 5); // a 9.5-point capital, not a speck
}

TEST(MenuBarMark, LargerRectangleGrowsTilesAndBarButKeepsGapsLineAndLetters) {
    const Mark small = markIn(QRectF(0, 0, 18, 16));
    const Mark large = markIn(QRectF(100, 50, 36, 32));
    // Tiles 17.25 × 28.25 from y 3.75 up, 1.5 apart; the line 0.6 high about y 17.875; bar 19.8 × 1.75.
    EXPECT_TRUE(large.covers(0.5, 30));
    EXPECT_TRUE(large.covers(16.9, 30));
    EXPECT_FALSE(large.covers(17.4, 30));
    EXPECT_FALSE(large.covers(18.6, 30));
    EXPECT_TRUE(large.covers(18.9, 30));
    EXPECT_FALSE(large.covers(0.5, 17.875));
    EXPECT_TRUE(large.covers(0.5, 18.3));
    EXPECT_TRUE(large.covers(0.5, 17.45));
    EXPECT_TRUE(large.covers(8.2, 0.875));
    EXPECT_FALSE(large.covers(7.9, 0.875));
    EXPECT_FALSE(large.covers(18, 1.9));
    EXPECT_FALSE(large.covers(18, 3.6));
    EXPECT_TRUE(large.covers(0.5, 3.9 + 1.5)); // tiles start 2 above the bar

    const QRectF letterSmall = small.letterHoles(0, 8.25, 3.75, 12.25, 9.875);
    const QRectF letterLarge = large.letterHoles(0, 17.25, 3.75, 28.25, 17.875);
    EXPECT_NEAR(letterLarge.width(), letterSmall.width(), 0.15);
    EXPECT_NEAR(letterLarge.height(), letterSmall.height(), 0.15);
    EXPECT_NEAR(letterLarge.center().x(), 8.625, 0.15);
    EXPECT_NEAR(letterLarge.center().y(), 17.875, 0.15);
}

TEST(MenuBarMark, ALetterTheFontLacksLeavesItsTileWholeButForTheLine) {
    const QRectF rect(0, 0, 18, 16);
    const QString missing(QChar(0xE000)); // private use: no font of ours draws it
    const Mark mark{rect, MenuBarMark::path(rect, MenuBarMark::letterFont(), {QStringLiteral("L"), missing})};
    EXPECT_FALSE(mark.letterHoles(0, 8.25, 3.75, 12.25, 9.875).isNull());
    EXPECT_TRUE(mark.letterHoles(9.75, 8.25, 3.75, 12.25, 9.875).isNull());
    EXPECT_FALSE(mark.covers(13.875, 9.875)); // the line still runs through it

    const Mark noFont{rect, MenuBarMark::path(rect, QRawFont(), {QStringLiteral("L"), QStringLiteral("U")})};
    EXPECT_TRUE(noFont.letterHoles(0, 8.25, 3.75, 12.25, 9.875).isNull());
    EXPECT_TRUE(noFont.covers(9, 0.875));
}

TEST(MenuBarMark, PaintsOnlyIntoAnActivePainter) {
    QImage image(18, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter idle;
    EXPECT_FALSE(MenuBarMark::paint(idle, QRectF(0, 0, 18, 16), Qt::black));
    QPainter painter(&image);
    EXPECT_TRUE(MenuBarMark::paint(painter, QRectF(0, 0, 18, 16), Qt::black));
    painter.end();
    EXPECT_EQ(qAlpha(image.pixel(9, 15)), 255); // the bar, one row above the bottom edge
    EXPECT_EQ(qAlpha(image.pixel(9, 13)), 0);   // the gap above it
}

TEST(MenuBarMark, IconIsOneColourWithTheCountCutIntoItsBadge) {
    const QColor text = QColor::fromRgbF(0.04f, 0.04f, 0.04f, 1.f);
    const auto inked = [&](const QImage& image, QRect area) {
        int opaque = 0, clear = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() == 255) {
                    ++opaque;
                    EXPECT_EQ(pixel.rgb(), text.rgb());
                } else if (pixel.alpha() == 0) {
                    ++clear;
                }
            }
        }
        return std::pair{opaque, clear};
    };
    const QImage plain =
        MenuBarMark::icon({.symbol = {}, .count = 0, .color = text, .side = 22, .devicePixelRatio = 2});
    const QImage counted =
        MenuBarMark::icon({.symbol = {}, .count = 7, .color = text, .side = 22, .devicePixelRatio = 2});
    ASSERT_EQ(plain.size(), QSize(44, 44));
    const QRect badge(30, 32, 12, 10); // the lower right corner, in pixels
    const auto [plainOpaque, plainClear] = inked(plain, badge);
    const auto [badgeOpaque, badgeClear] = inked(counted, badge);
    EXPECT_GT(badgeOpaque, plainOpaque); // a solid badge where the mark had tile and gaps
    EXPECT_GT(badgeClear, 8);            // with the digit cut out of it
    EXPECT_NE(MenuBarMark::icon({.symbol = "pause.circle.fill", .count = 0, .color = text}),
              MenuBarMark::icon({.symbol = {}, .count = 0, .color = text}));
    EXPECT_EQ(MenuBarMark::badgeText(7), "7");
    EXPECT_EQ(MenuBarMark::badgeText(99), "99");
    EXPECT_EQ(MenuBarMark::badgeText(100), "99+");
}

} // namespace
} // namespace lumaro
