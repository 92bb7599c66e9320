#include "Platform/Desktop/KeyTable.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace lumaro::desktop {
namespace {

constexpr std::uint32_t command = 0x100;
constexpr std::uint32_t shift = 0x200;
constexpr std::uint32_t option = 0x800;
constexpr std::uint32_t control = 0x1000;

TEST(KeyTable, TranslatesSavedShortcutsToXKeysAndModifiers) {
    struct Case {
        std::uint32_t keyCode;
        std::uint32_t modifiers;
        std::optional<XKeyCombination> expected;
    };
    const Case cases[] = {
        {49, control | option, XKeyCombination{0x20, xControl | xAlt}}, // the board key, Ctrl+Alt+Space
        {35, control | option, XKeyCombination{'p', xControl | xAlt}},  // Ctrl+Alt+P, the lower-case symbol
        {0, command | shift, XKeyCombination{'a', xSuper | xShift}},    // Shift+Super+A
        {29, control, XKeyCombination{'0', xControl}},                  // a digit
        {22, control, XKeyCombination{'6', xControl}},                  // 6 and 5 sit out of order
        {23, control, XKeyCombination{'5', xControl}},                  //
        {36, option, XKeyCombination{0xff0d, xAlt}},                    // Return
        {51, control, XKeyCombination{0xff08, xControl}},               // Backspace
        {117, control, XKeyCombination{0xffff, xControl}},              // Delete
        {123, command, XKeyCombination{0xff51, xSuper}},                // Left
        {126, command, XKeyCombination{0xff52, xSuper}},                // Up
        {122, control, XKeyCombination{0xffbe, xControl}},              // F1
        {96, command, XKeyCombination{0xffc2, xSuper}},                 // F5
        {111, control | shift, XKeyCombination{0xffc9, xControl | xShift}}, // F12
        {76, control, XKeyCombination{0xff8d, xControl}},                   // keypad Enter, not Return
        {92, control, XKeyCombination{0xffb9, xControl}},                   // keypad 9
        {49, control | 0x400 | 0x10000, XKeyCombination{0x20, xControl}},   // bits of no meaning are dropped
        {10, control, std::nullopt},                                        // a key only some layouts have
        {200, control, std::nullopt},                                       // no such key
        {0x800000e4, control | option, XKeyCombination{0xe4, xControl | xAlt}},   // Ä, kept by its symbol
        {0x8000ff61, control | option, XKeyCombination{0xff61, xControl | xAlt}}, // Print
    };
    for (const auto& c : cases) {
        EXPECT_EQ(translateShortcut(c.keyCode, c.modifiers), c.expected) << "key code " << c.keyCode;
    }
}

// Two key codes on one symbol would make a grab of one fire for the other.
TEST(KeyTable, NoTwoKeyCodesShareASymbol) {
    std::vector<std::uint32_t> seen;
    for (std::uint32_t code = 0; code < 256; ++code) {
        if (const auto keysym = keysymForKeyCode(code)) {
            EXPECT_EQ(std::count(seen.begin(), seen.end(), *keysym), 0) << "key code " << code;
            seen.push_back(*keysym);
        }
    }
    EXPECT_FALSE(seen.empty());
}

} // namespace
} // namespace lumaro::desktop
