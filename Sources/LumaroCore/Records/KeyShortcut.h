#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace lumaro {

// A global keyboard shortcut. The key code and modifier bits keep their saved values on every
// desktop; the hot-key layer translates them for X11.
struct KeyShortcut {
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;
    std::string key; // the key's name as shown, such as "Space"

    static constexpr std::uint32_t command = 0x100; // Super
    static constexpr std::uint32_t shift = 0x200;
    static constexpr std::uint32_t option = 0x800; // Alt
    static constexpr std::uint32_t control = 0x1000;
    // A key with no place on a US keyboard (Ä, Print) is kept as its X key symbol with this bit set.
    static constexpr std::uint32_t keysymBit = 0x80000000;

    // The board's fixed shortcut, Ctrl+Alt+Space.
    [[nodiscard]] static KeyShortcut board() { return {49, control | option, "Space"}; }

    // "Ctrl+Alt+Shift+Super+K": the modifiers present, always in that order, then the key's name.
    [[nodiscard]] std::string display() const;
    // Shift alone, or no modifier, would take over ordinary typing.
    [[nodiscard]] bool isUsable() const { return (modifiers & (control | option | command)) != 0; }
    // The same keys, whatever each calls itself.
    [[nodiscard]] bool sameKeys(const KeyShortcut& other) const {
        return keyCode == other.keyCode && modifiers == other.modifiers;
    }

    bool operator==(const KeyShortcut&) const = default;
};

void to_json(nlohmann::json& j, const KeyShortcut& shortcut);
void from_json(const nlohmann::json& j, KeyShortcut& shortcut); // all three keys required

} // namespace lumaro
