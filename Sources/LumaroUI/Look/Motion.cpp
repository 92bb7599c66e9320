#include "LumaroUI/Look/Motion.h"

#include <QPointF>
#include <QVariantAnimation>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>
#include <utility>

namespace lumaro::Motion {

namespace {

constexpr double settleWithin = 0.001;

struct Oscillator {
    double omega = 0; // undamped angular frequency
    double zeta = 0;

    Oscillator(double response, double damping)
        : omega(2 * std::numbers::pi / std::max(response, 1e-3)), zeta(std::max(damping, 1e-3)) {}

    // The distance still to go at time t: 1 at rest, 0 on the target.
    [[nodiscard]] double displacement(double t) const {
        if (zeta < 1) {
            const double wd = omega * std::sqrt(1 - zeta * zeta);
            const double k = zeta * omega;
            return std::exp(-k * t) * (std::cos(wd * t) + (k / wd) * std::sin(wd * t));
        }
        if (zeta == 1) {
            return (1 + omega * t) * std::exp(-omega * t);
        }
        const double root = omega * std::sqrt(zeta * zeta - 1);
        const double r1 = -zeta * omega + root;
        const double r2 = -zeta * omega - root;
        return (-r2 * std::exp(r1 * t) + r1 * std::exp(r2 * t)) / (r1 - r2);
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
        while (displacement(t) > settleWithin && t < 60) {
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
    return 1 - Oscillator(response, damping).displacement(std::max(0.0, seconds));
}

namespace {

// Qt's custom easing is a plain function pointer with no room for parameters, and its Bézier splines
// overrun their buffers past ten pieces (Qt 6.4), so each distinct spring gets a slot of its own: a
// function instantiated per slot that reads that slot's parameters. A run uses a handful of springs;
// should the slots ever run out, the nearest spring already made stands in.
struct SpringSlot {
    double response = 0;
    double damping = 0;
    double total = 0;
};

constexpr std::size_t springSlots = 16;
std::array<SpringSlot, springSlots> springTable;
std::size_t slotsUsed = 0;
std::mutex slotsLock;

template <std::size_t I>
qreal springCurve(qreal progress) {
    const SpringSlot& slot = springTable[I];
    if (progress >= 1) {
        return 1;
    }
    return 1 -
           Oscillator(slot.response, slot.damping).displacement(std::max<qreal>(progress, 0) * slot.total);
}

template <std::size_t... I>
constexpr std::array<QEasingCurve::EasingFunction, springSlots> springFunctions(std::index_sequence<I...>) {
    return {&springCurve<I>...};
}

constexpr auto springFunction = springFunctions(std::make_index_sequence<springSlots>{});

QEasingCurve::EasingFunction springFor(double response, double damping) {
    const std::lock_guard lock(slotsLock);
    std::size_t nearest = 0;
    double distance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < slotsUsed; ++i) {
        const double d =
            std::abs(springTable[i].response - response) + std::abs(springTable[i].damping - damping);
        if (d < distance) {
            distance = d;
            nearest = i;
        }
    }
    if (distance == 0 || slotsUsed == springSlots) {
        return springFunction[nearest];
    }
    springTable[slotsUsed] = {response, damping, Oscillator(response, damping).settleTime()};
    return springFunction[slotsUsed++];
}

} // namespace

QEasingCurve easing(const Curve& curve) {
    switch (curve.kind) {
    case Kind::easeIn: {
        QEasingCurve eased(QEasingCurve::BezierSpline);
        eased.addCubicBezierSegment(QPointF(0.42, 0), QPointF(1, 1), QPointF(1, 1));
        return eased;
    }
    case Kind::easeOut: {
        QEasingCurve eased(QEasingCurve::BezierSpline);
        eased.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return eased;
    }
    case Kind::spring:
        break;
    }
    QEasingCurve eased;
    eased.setCustomType(springFor(curve.response, curve.damping));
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
