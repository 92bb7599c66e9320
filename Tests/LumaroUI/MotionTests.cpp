/*
 * Checks the motion curves against maths worked out apart from them: timed curves against a Bézier
 * formula, springs against the exact spring value at the same moment. Durations are given to a
 * curve in seconds and read back in milliseconds. The last test follows a curve through the
 * reduce-motion choice into a running animation, whose parent must be the owner passed in.
 */
#include "LumaroUI/Look/Motion.h"

#include <QPointF>
#include <QVariantAnimation>
#include <gtest/gtest.h>
#include <memory>

namespace lumaro {
namespace {

// A cubic Bézier from (0,0) to (1,1) at parameter t, for checking the timed curves independently.
QPointF bezier(QPointF c1, QPointF c2, double t) {
    const double u = 1 - t;
    // The start point is (0,0), so its term drops out. With c1 (0.42,0), c2 (1,1) and t 0.5, x is
    // 0.1575 + 0.375 + 0.125 = 0.6575 and y is 0.5.
    return 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * QPointF(1, 1);
}

TEST(Motion, EaseInAndEaseOutAreTheirCubicBeziers) {
    const struct {
        Motion::Curve curve;
        QPointF c1;
        QPointF c2;
    } cases[] = {
        {Motion::Curve::easeIn(0.45), {0.42, 0}, {1, 1}},
        {Motion::Curve::easeOut(0.3), {0, 0}, {0.58, 1}},
    };
    for (const auto& c : cases) {
        const QEasingCurve eased = Motion::easing(c.curve);
        for (double t : {0.1, 0.3, 0.5, 0.7, 0.9}) {
            const QPointF p = bezier(c.c1, c.c2, t);
            // An easing maps x to y, so the point's x goes in as progress; passing t itself would
            // compare different moments.
            EXPECT_NEAR(eased.valueForProgress(p.x()), p.y(), 1e-3) << t;
        }
        EXPECT_DOUBLE_EQ(eased.valueForProgress(1), 1);
    }
    EXPECT_EQ(Motion::durationMs(Motion::Curve::easeIn(0.45)), 450);
    EXPECT_EQ(Motion::durationMs(Motion::Curve::easeOut(0.3)), 300);
}

TEST(Motion, SpringFollowsTheDampedOscillatorAndSettlesOnItsTarget) {
    for (const double damping : {0.78, 0.8, 1.0, 1.4}) {
        SCOPED_TRACE(damping);
        const Motion::Curve spring = Motion::Curve::spring(0.36, damping);
        const QEasingCurve eased = Motion::easing(spring);
        const double seconds = Motion::durationMs(spring) / 1000.0;
        EXPECT_DOUBLE_EQ(eased.valueForProgress(0), 0);
        EXPECT_DOUBLE_EQ(eased.valueForProgress(1), 1);
        double highest = 0;
        for (int i = 1; i < 100; ++i) {
            const double progress = i / 100.0;
            const double exact = Motion::springValue(0.36, damping, progress * seconds);
            EXPECT_NEAR(eased.valueForProgress(progress), exact, 2e-3) << progress;
            highest = std::max(highest, exact);
        }
        // Under critical damping the spring swings past its target before it settles; at or over it,
        // it never does.
        if (damping < 1) {
            EXPECT_GT(highest, 1.0);
        } else {
            EXPECT_LE(highest, 1.0);
        }
        // The easing ends on exactly 1, so the spring must be this close by then or the last frame
        // would jump.
        EXPECT_NEAR(Motion::springValue(0.36, damping, seconds), 1, 1.5e-3);
    }
    // The tag stack's spring runs about half a second.
    EXPECT_NEAR(Motion::durationMs(Motion::Curve::spring(0.36, 0.78)), 520, 60);
}

TEST(Motion, ReduceMotionTurnsASpringIntoAShortEaseOutAndLeavesTimedCurves) {
    const Motion::Curve spring = Motion::Curve::spring(0.36, 0.78);
    EXPECT_EQ(Motion::honouring(spring, true), Motion::Curve::easeOut(0.15));
    EXPECT_EQ(Motion::honouring(spring, false), spring);
    EXPECT_EQ(Motion::honouring(Motion::Curve::easeIn(0.45), true), Motion::Curve::easeIn(0.45));

    QObject owner;
    QVariantAnimation* reduced = Motion::animation(spring, true, 0.0, 1.0, &owner);
    EXPECT_EQ(reduced->duration(), 150);
    EXPECT_EQ(reduced->parent(), &owner);
    // 75 of 150 ms is progress 0.5, and running from 0 to 1 makes the animated value equal the
    // eased one.
    reduced->setCurrentTime(75);
    EXPECT_NEAR(reduced->currentValue().toDouble(),
                Motion::easing(Motion::Curve::easeOut(0.15)).valueForProgress(0.5), 1e-9);
    QVariantAnimation* full = Motion::animation(spring, false, 0.0, 100.0, &owner);
    full->setCurrentTime(full->duration());
    EXPECT_DOUBLE_EQ(full->currentValue().toDouble(), 100.0);
}

} // namespace
} // namespace lumaro
