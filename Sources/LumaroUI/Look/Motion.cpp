#include "LumaroUI/Look/Motion.h"

#include <QPointF>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumaro::Motion {

namespace {

constexpr double settleWithin = 0.001;
// Qt's custom easing takes a plain function with no parameters, so a spring is laid down as a
// Bézier spline through its exact values and slopes; at this many pieces the error stays far below
// a pixel over any distance a panel moves.
constexpr int springPieces = 48;

struct Oscillator {
    double omega = 0; // undamped angular frequency
    double zeta = 0;

    Oscillator(double response, double damping)
        : omega(2 * std::numbers::pi / std::max(response, 1e-3)), zeta(std::max(damping, 1e-3)) {}

    // Remaining displacement x(t) (1 at rest, 0 at the target) and its slope.
    [[nodiscard]] std::pair<double, double> at(double t) const {
        if (zeta < 1) {
            const double wd = omega * std::sqrt(1 - zeta * zeta);
            const double k = zeta * omega;
            const double e = std::exp(-k * t);
            const double c = std::cos(wd * t);
            const double s = std::sin(wd * t);
            const double x = e * (c + (k / wd) * s);
            const double dx = -e * s * (wd + k * k / wd);
            return {x, dx};
        }
        if (zeta == 1) {
            const double e = std::exp(-omega * t);
            return {(1 + omega * t) * e, -omega * omega * t * e};
        }
        const double root = omega * std::sqrt(zeta * zeta - 1);
        const double r1 = -zeta * omega + root;
        const double r2 = -zeta * omega - root;
        const double c1 = -r2 / (r1 - r2);
        const double c2 = r1 / (r1 - r2);
        return {c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t), c1 * r1 * std::exp(r1 * t) + c2 * r2 * std::exp(r2 * t)};
    }

    // When the envelope of the swing has fallen below the settling bound.
    [[nodiscard]] double settleTime() const {
        if (zeta < 1) {
            const double wd = omega * std::sqrt(1 - zeta * zeta);
            const double amplitude = std::hypot(1.0, zeta * omega / wd);
            return std::log(amplitude / settleWithin) / (zeta * omega);
        }
        // Critically and over-damped springs creep; step until the displacement is small enough.
        double t = 0;
        const double step = 0.001;
        while (at(t).first > settleWithin && t < 60) {
            t += step;
        }
        return t;
    }
};

} // namespace

Curve honouring(const Curve& curve, bool reduceMotion) {
    return reduceMotion && curve.kind == Kind::spring ? reducedSpring : curve;
}

int durationMs(const Curve& curve) {
    const double seconds =
        curve.kind == Kind::spring ? Oscillator(curve.response, curve.damping).settleTime() : curve.duration;
    return std::max(0, int(std::lround(seconds * 1000)));
}

double springValue(double response, double damping, double seconds) {
    return 1 - Oscillator(response, damping).at(std::max(0.0, seconds)).first;
}

QEasingCurve easing(const Curve& curve) {
    QEasingCurve eased(QEasingCurve::BezierSpline);
    switch (curve.kind) {
    case Kind::easeIn:
        eased.addCubicBezierSegment(QPointF(0.42, 0), QPointF(1, 1), QPointF(1, 1));
        return eased;
    case Kind::easeOut:
        eased.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return eased;
    case Kind::spring:
        break;
    }
    const Oscillator spring(curve.response, curve.damping);
    const double total = spring.settleTime();
    const double piece = 1.0 / springPieces;
    // In progress units: value y(p) = 1 - x(p * total), slope dy/dp = -x'(p * total) * total.
    const auto point = [&](double p) {
        const auto [x, dx] = spring.at(p * total);
        return std::pair{1 - x, -dx * total};
    };
    for (int i = 0; i < springPieces; ++i) {
        const double p0 = i * piece;
        const double p1 = (i + 1) * piece;
        const auto [y0, d0] = point(p0);
        auto [y1, d1] = point(p1);
        if (i + 1 == springPieces) {
            y1 = 1; // the curve must end exactly on its target
            d1 = 0;
        }
        eased.addCubicBezierSegment(QPointF(p0 + piece / 3, y0 + d0 * piece / 3),
                                    QPointF(p1 - piece / 3, y1 - d1 * piece / 3), QPointF(p1, y1));
    }
    return eased;
}

QVariantAnimation* animation(const Curve& curve, bool reduceMotion, const QVariant& from, const QVariant& to,
                             QObject* parent) {
    const Curve used = honouring(curve, reduceMotion);
    auto* animation = new QVariantAnimation(parent);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(durationMs(used));
    animation->setEasingCurve(easing(used));
    return animation;
}

} // namespace lumaro::Motion
