#pragma once

#include <QMetaType>
#include <cstdint>

namespace lumaro {

// How a view should move to a published value that just changed. The model only names the motion;
// the views turn it into their own animations, so the model stays free of drawing code.
struct Animation {
    enum class Kind : std::uint8_t { none, curve, spring };
    enum class Curve : std::uint8_t { linear, easeIn, easeOut, easeInOut };

    Kind kind = Kind::none;
    Curve curve = Curve::linear;
    double duration = 0; // seconds, for a curve
    double response = 0; // seconds, for a spring
    double damping = 0;  // damping fraction of a spring, 1 = no overshoot

    [[nodiscard]] static constexpr Animation none() { return {}; }
    [[nodiscard]] static constexpr Animation linear(double seconds) {
        return {Kind::curve, Curve::linear, seconds, 0, 0};
    }
    [[nodiscard]] static constexpr Animation easeIn(double seconds) {
        return {Kind::curve, Curve::easeIn, seconds, 0, 0};
    }
    [[nodiscard]] static constexpr Animation easeOut(double seconds) {
        return {Kind::curve, Curve::easeOut, seconds, 0, 0};
    }
    [[nodiscard]] static constexpr Animation easeInOut(double seconds) {
        return {Kind::curve, Curve::easeInOut, seconds, 0, 0};
    }
    [[nodiscard]] static constexpr Animation spring(double response, double damping) {
        return {Kind::spring, Curve::linear, 0, response, damping};
    }

    bool operator==(const Animation&) const = default;
};

} // namespace lumaro

Q_DECLARE_METATYPE(lumaro::Animation)
