/*
 * Holds one colour scheme's tones and hands them to painting code as QColor. Callers pick a shared
 * constant set with of(), then call an accessor, which converts the stored Tone on each call.
 */
#pragma once

#include "LumaroUI/Look/ColorScheme.h"
#include "LumaroUI/Look/Tone.h"

#include <QColor>

namespace lumaro {

// The eleven tones every view draws with, one set per colour scheme.
struct Palette {
    // A struct of its own, so that the accessors can carry the same names as the fields. The dark
    // and light sets name these fields in designated initialisers, which must follow this order.
    struct Tones {
        Tone surface;
        Tone raise;
        Tone text;
        Tone meta;
        Tone faint;
        Tone hair;
        Tone hover;
        Tone amber;
        Tone amberSoft;
        Tone done;
        Tone alert;

        bool operator==(const Tones&) const = default;
    };

    Tones tones;

    bool operator==(const Palette&) const = default;

    [[nodiscard]] QColor surface() const { return tones.surface.color(); }
    [[nodiscard]] QColor raise() const { return tones.raise.color(); }
    [[nodiscard]] QColor text() const { return tones.text.color(); }
    [[nodiscard]] QColor meta() const { return tones.meta.color(); }
    [[nodiscard]] QColor faint() const { return tones.faint.color(); }
    [[nodiscard]] QColor hair() const { return tones.hair.color(); }
    [[nodiscard]] QColor hover() const { return tones.hover.color(); }
    [[nodiscard]] QColor amber() const { return tones.amber.color(); }
    [[nodiscard]] QColor amberSoft() const { return tones.amberSoft.color(); }
    [[nodiscard]] QColor done() const { return tones.done.color(); }
    [[nodiscard]] QColor alert() const { return tones.alert.color(); }

    static const Palette dark;
    static const Palette light;

    // Any scheme other than dark gets the light set.
    [[nodiscard]] static const Palette& of(ColorScheme scheme);
};

} // namespace lumaro
