/*
 * Holds a colour as four plain doubles that can be compared, hashed and turned into a QColor. Both
 * hash forms share one function, so Qt and standard containers can key on a tone.
 */
#pragma once

#include <QColor>
#include <QtGlobal>
#include <cstddef>
#include <functional>

namespace lumaro {

// One colour of the palette: sRGB channels and opacity, each 0 to 1.
struct Tone {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    bool operator==(const Tone&) const = default;

    [[nodiscard]] QColor color() const { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }

    [[nodiscard]] static constexpr Tone white(double alpha) { return {1, 1, 1, alpha}; }
    [[nodiscard]] static constexpr Tone black(double alpha) { return {0, 0, 0, alpha}; }
};

// Mixes the same four channels that equality compares, so equal tones hash alike.
[[nodiscard]] inline std::size_t qHash(const Tone& tone, std::size_t seed = 0) noexcept {
    return qHashMulti(seed, tone.r, tone.g, tone.b, tone.a);
}

} // namespace lumaro

template <>
struct std::hash<lumaro::Tone> {
    std::size_t operator()(const lumaro::Tone& tone) const noexcept { return lumaro::qHash(tone); }
};
