/*
 * Drives small buttons and labels with hand-made Qt events and checks their size hints, colours,
 * click counts and drawn pixels. The helpers send events straight to a widget that has not been
 * shown, then render it into a transparent image, so one point can be compared before and after an
 * event. Sampled points and click positions assume the button's own geometry, so the tests resize
 * a button to its size hint before they render or click it.
 */
#include "LumaroUI/Look/FlapText.h"
#include "LumaroUI/Look/Font.h"
#include "LumaroUI/Look/FooterButton.h"
#include "LumaroUI/Look/PercentLabel.h"
#include "LumaroUI/Look/TagButton.h"
#include "LumaroUI/Look/TextButton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace lumaro {
namespace {

void enter(QWidget& widget) {
    QEnterEvent event(QPointF(2, 2), widget.mapToGlobal(QPointF(2, 2)), widget.mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(&widget, &event);
}

void leave(QWidget& widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

// Qt reports the buttons still held after an event, so a release carries NoButton there while
// LeftButton stays the button that caused it. A click needs a press and then a release, both
// inside the widget.
void mouse(QWidget& widget, QEvent::Type type, QPointF at) {
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// The opacity drawn at a point of the widget, over a transparent background.
int alphaAt(QWidget& widget, QPoint at) {
    // One image pixel stands for one point, so widget coordinates can index the image directly.
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; without the fill, untouched pixels would read as
    // random opacity.
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps Qt from filling the image with the window
    // colour, which would make each point opaque.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return qAlpha(image.pixel(at));
}

TEST(FooterButton, HoverBackgroundOnlyWhileThePointerIsOver) {
    int clicks = 0;
    FooterButton button("Not Now", Palette::light, Palette::light.meta(), [&] { ++clicks; });
    button.resize(button.sizeHint());
    const QPoint corner(3, button.height() / 2); // in the padding, away from the letters
    EXPECT_EQ(alphaAt(button, corner), 0);
    enter(button);
    EXPECT_TRUE(button.isHovered());
    // 0.045 is the light palette's hover opacity: 0.045 × 255 = 11.475, which rounds to 11.
    EXPECT_EQ(alphaAt(button, corner), qRound(0.045 * 255));
    EXPECT_EQ(button.color(), Palette::light.meta()); // the title keeps its colour
    leave(button);
    EXPECT_EQ(alphaAt(button, corner), 0);

    mouse(button, QEvent::MouseButtonPress, QPointF(1, 1));
    mouse(button, QEvent::MouseButtonRelease, QPointF(1, 1));
    EXPECT_EQ(clicks, 1); // the padding takes clicks too
}

TEST(FooterButton, TitlePaddedAndShownAsWritten) {
    FooterButton button("Tom & Jerry <b>", Palette::dark, Palette::dark.amber(), {});
    const QFontMetricsF metrics(button.font());
    EXPECT_EQ(button.title(), "Tom & Jerry <b>");
    EXPECT_TRUE(button.shortcut().isEmpty()); // an "&" is a letter here, not a mnemonic
    // The raw string is measured, so the "&" and the "<b>" count as letters. An advance of 90.3
    // would give 91 + 20 = 111.
    EXPECT_EQ(button.sizeHint().width(), int(std::ceil(metrics.horizontalAdvance("Tom & Jerry <b>"))) + 20);
    EXPECT_EQ(button.sizeHint().height(), int(std::ceil(metrics.height())) + 12);
}

TEST(TagButton, PressedOverHoverBothRoundedAndNothingVisibleAtRest) {
    for (const Palette* pal : {&Palette::dark, &Palette::light}) {
        TagButton button(*pal);
        button.setLabel(new FlapText("MOVE", {.width = 8, .size = 12, .color = pal->amber()}));
        button.resize(button.sizeHint());
        // Eight cells at size 12 take 59.52 points, rounded up to 60; the padding adds 12 across
        // and 16 down.
        EXPECT_EQ(button.sizeHint(), QSize(60 + 12, button.label()->sizeHint().height() + 16));
        const QPoint inside(3, button.height() / 2);
        const QPoint corner(0, 0); // cut away by the 8-point radius
        EXPECT_EQ(alphaAt(button, inside), 0);
        // At rest the pressed fill is still there, too faint to see.
        EXPECT_GT(TagButton::pressedColor(*pal, false).alphaF(), 0);
        // Below 0.001 the fill is worth less than 0.255 of one 8-bit step, so it draws as 0.
        EXPECT_LT(TagButton::pressedColor(*pal, false).alphaF(), 0.001);

        enter(button);
        const int hovered = alphaAt(button, inside);
        // 0.14 × 255 = 35.7, so 35 and 36 both pass.
        EXPECT_NEAR(hovered, 0.14 * 255, 1);
        mouse(button, QEvent::MouseButtonPress, QPointF(inside));
        ASSERT_TRUE(button.isDown());
        // The pointer has not left, so both fills are stacked: 0.33264 × 255 is about 84.8, and 83
        // to 86 pass.
        const int pressed = alphaAt(button, inside);
        // 0.224 laid over 0.14: 1 - (1 - 0.224)(1 - 0.14).
        EXPECT_NEAR(pressed, (1 - (1 - 0.224) * (1 - 0.14)) * 255, 2);
        EXPECT_EQ(alphaAt(button, corner), 0);
        mouse(button, QEvent::MouseButtonRelease, QPointF(inside));
        leave(button);
        EXPECT_EQ(alphaAt(button, inside), 0); // gone at once, no fade
    }
}

TEST(TextButton, WordPaddedKeptEasyToHitAndClickableAcrossItsPadding) {
    int clicks = 0;
    const QFont font = Font::system(12, QFont::Medium);
    TextButton button("Leave", font, Palette::dark.meta(), QSize(6, 2), 28);
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    const QFontMetricsF metrics(font);
    // The padding counts on both sides: 2 × 6 = 12 across, and 2 × 2 = 4 down in the height below,
    // which has a floor of 28.
    EXPECT_EQ(button.sizeHint().width(), int(std::ceil(metrics.horizontalAdvance("Leave"))) + 12);
    EXPECT_EQ(button.sizeHint().height(), std::max(28, int(std::ceil(metrics.height())) + 4));
    // Without the last argument there is no floor of 28, so the height follows the font alone.
    TextButton tall("Undo", font, Palette::dark.amber(), QSize(0, 2));
    EXPECT_EQ(tall.sizeHint().height(), int(std::ceil(metrics.height())) + 4);

    button.resize(button.sizeHint());
    EXPECT_EQ(alphaAt(button, QPoint(1, 1)), 0); // no bezel, no background
    button.setColor(Palette::dark.amber());
    EXPECT_EQ(button.color(), Palette::dark.amber());
    mouse(button, QEvent::MouseButtonPress, QPointF(1, 1));
    mouse(button, QEvent::MouseButtonRelease, QPointF(1, 1));
    EXPECT_EQ(clicks, 1);
}

TEST(PercentLabel, FollowsTheCopyInAFrameOfEightFlapCells) {
    PercentLabel label(Palette::dark.done());
    EXPECT_EQ(label.text(), "0%");
    label.setFraction(0.42);
    EXPECT_EQ(label.text(), "42%");
    EXPECT_EQ(label.accessibleName(), "42%");
    // The label still holds 42% here, so the check shows that NaN replaces the old value instead
    // of being ignored.
    label.setFraction(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(label.text(), "0%");
    EXPECT_GE(label.sizeHint().width(), 60);
}

} // namespace
} // namespace lumaro
