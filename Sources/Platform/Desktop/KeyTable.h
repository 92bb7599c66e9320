#pragma once

#include <cstdint>
#include <optional>

namespace lumaro::desktop {

// Modifiers of a key combination as X names them. Which of the server's modifier bits Alt and
// Super sit on is the server's business; the grab looks that up.
enum XModifier : unsigned {
    xShift = 1U << 0,
    xControl = 1U << 1,
    xAlt = 1U << 2,
    xSuper = 1U << 3,
};

struct XKeyCombination {
    std::uint32_t keysym = 0;
    unsigned modifiers = 0; // XModifier bits

    bool operator==(const XKeyCombination&) const = default;
};

// The X key symbol of a saved key code, or nothing for a key code the table does not know. A key with no
// place on a US keyboard is saved as its key symbol with the top bit set. Saved
// shortcuts keep the key codes they were recorded with on every desktop, so this table is the one
// place that knows what they mean on X11.
[[nodiscard]] std::optional<std::uint32_t> keysymForKeyCode(std::uint32_t keyCode);

// The XModifier bits of saved modifier bits (command 0x100 is Super, shift 0x200, option 0x800 is
// Alt, control 0x1000); other bits carry no meaning here and are dropped.
[[nodiscard]] unsigned xModifiers(std::uint32_t modifiers);

// Both at once; nothing when the key is unknown.
[[nodiscard]] std::optional<XKeyCombination> translateShortcut(std::uint32_t keyCode,
                                                               std::uint32_t modifiers);

} // namespace lumaro::desktop
