#pragma once

#include <QEasingCurve>
#include <QVariant>

class QObject;
class QVariantAnimation;

namespace lumaro::Motion {

enum class Kind { easeIn, easeOut, spring };

// An animation as plain numbers: a timed curve (seconds) or a spring (response in seconds, damping
// fraction where 1 is critical).
struct Curve {
    Kind kind = Kind::easeOut;
    double duration = 0.3;
    double response = 0.36;
    double damping = 0.8;

    bool operator==(const Curve&) const = default;

    [[nodiscard]] static constexpr Curve easeIn(double seconds) { return {Kind::easeIn, seconds, 0, 0}; }
    [[nodiscard]] static constexpr Curve easeOut(double seconds) { return {Kind::easeOut, seconds, 0, 0}; }
    [[nodiscard]] static constexpr Curve spring(double response, double damping) {
        return {Kind::spring, 0, response, damping};
    }
};

// With reduce motion on, nothing bounces: a spring becomes a short ease-out; timed curves stay.
inline constexpr Curve reducedSpring = Curve::easeOut(0.15);
[[nodiscard]] Curve honouring(const Curve& curve, bool reduceMotion);

// How long the curve runs: its duration, or for a spring the time its swing takes to settle within
// a thousandth of the distance.
[[nodiscard]] int durationMs(const Curve& curve);

// The curve as Qt eases: cubic Béziers for the timed curves, the damped oscillator for a spring
// (which may overshoot 1 before it settles on it).
[[nodiscard]] QEasingCurve easing(const Curve& curve);

// The spring's position at `seconds`, from 0 at rest to 1 at its target.
[[nodiscard]] double springValue(double response, double damping, double seconds);

// A stopped animation from `from` to `to` along the curve, owned by `parent`.
[[nodiscard]] QVariantAnimation* animation(const Curve& curve, bool reduceMotion, const QVariant& from,
                                           const QVariant& to, QObject* parent);

} // namespace lumaro::Motion
