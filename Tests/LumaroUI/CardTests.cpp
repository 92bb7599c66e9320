#include "LumaroUI/Look/Card.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace lumaro {
namespace {

QImage drawn(const Card::Request& request, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Card::paint(painter, request);
    return image;
}

TEST(Card, SurfaceWithAShadowBelowOnlyWhereShadowsAreWanted) {
    const QRectF card(30, 20, 200, 60);
    const QSize canvas(260, 130);
    const QPoint inside(130, 50);
    const QPoint below(130, 80 + 10); // under the bottom edge, where the offset shadow falls
    const QPoint corner(31, 21);      // cut away by the 18-point radius
    int alphaBelow[2] = {};
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        const Palette& pal = Palette::of(scheme);
        const QImage withShadow = drawn({card, Card::tag, &pal, scheme, true}, canvas);
        EXPECT_EQ(withShadow.pixelColor(inside), pal.surface());
        // The rounded corner shows only the soft shadow, never the opaque fill.
        EXPECT_GT(qAlpha(withShadow.pixel(corner)), 0);
        EXPECT_LT(qAlpha(withShadow.pixel(corner)), 128);
        alphaBelow[scheme == ColorScheme::dark ? 0 : 1] = qAlpha(withShadow.pixel(below));

        const QImage flat = drawn({card, Card::tag, &pal, scheme, false}, canvas);
        EXPECT_EQ(qAlpha(flat.pixel(below)), 0);
        EXPECT_EQ(qAlpha(flat.pixel(corner)), 0);
    }
    EXPECT_GT(alphaBelow[0], alphaBelow[1]); // 0.5 under the dark scheme, 0.14 under the light one
    EXPECT_GT(alphaBelow[1], 0);
}

TEST(Card, CapsuleEndsAreHalfItsHeightAndShadowMarginsLeanDown) {
    EXPECT_DOUBLE_EQ(Card::cornerRadius(Card::banner, QRectF(0, 0, 300, 40)), 20);
    EXPECT_DOUBLE_EQ(Card::cornerRadius(Card::tag, QRectF(0, 0, 360, 60)), 18);
    EXPECT_DOUBLE_EQ(Card::cornerRadius(Card::tag, QRectF(0, 0, 360, 20)), 10);
    EXPECT_EQ(Card::shadowMargins(Card::tag), QMarginsF(22, 12, 22, 32));
    EXPECT_EQ(Card::shadowMargins(Card::pill), QMarginsF(0, 0, 0, 0));
}

} // namespace
} // namespace lumaro
