#include "Platform/Desktop/KeyTable.h"

#include <utility>

namespace lumaro::desktop {
namespace {

// The saved modifier bits.
constexpr std::uint32_t savedCommand = 0x100;
constexpr std::uint32_t savedShift = 0x200;
constexpr std::uint32_t savedOption = 0x800;
constexpr std::uint32_t savedControl = 0x1000;
// Keys with no place on a US keyboard are saved as their key symbol with this bit.
constexpr std::uint32_t savedKeysymBit = 0x80000000;

// Saved key codes (positions on a US keyboard) and the X key symbol of the key at that position.
// Letters are the lower-case symbols: X binds a key code to the unshifted symbol.
constexpr std::pair<std::uint32_t, std::uint32_t> keys[] = {
    {0, 'a'},         {1, 's'},      {2, 'd'},      {3, 'f'},      {4, 'h'},      {5, 'g'},
    {6, 'z'},         {7, 'x'},      {8, 'c'},      {9, 'v'},      {11, 'b'},     {12, 'q'},
    {13, 'w'},        {14, 'e'},     {15, 'r'},     {16, 'y'},     {17, 't'},     {18, '1'},
    {19, '2'},        {20, '3'},     {21, '4'},     {22, '6'},     {23, '5'},     {24, '='},
    {25, '9'},        {26, '7'},     {27, '-'},     {28, '8'},     {29, '0'},     {30, ']'},
    {31, 'o'},        {32, 'u'},     {33, '['},     {34, 'i'},     {35, 'p'},     {37, 'l'},
    {38, 'j'},        {39, '\''},    {40, 'k'},     {41, ';'},     {42, '\\'},    {43, ','},
    {44, '/'},        {45, 'n'},     {46, 'm'},     {47, '.'},     {49, ' '},     {50, '`'},
    {36, 0xff0d},  // Return
    {48, 0xff09},  // Tab
    {51, 0xff08},  // BackSpace
    {53, 0xff1b},  // Escape
    {117, 0xffff}, // Delete
    {114, 0xff63}, // Insert, in the place of the Help key
    {115, 0xff50}, // Home
    {119, 0xff57}, // End
    {116, 0xff55}, // Prior (Page Up)
    {121, 0xff56}, // Next (Page Down)
    {123, 0xff51}, // Left
    {124, 0xff53}, // Right
    {125, 0xff54}, // Down
    {126, 0xff52}, // Up
    {122, 0xffbe},    {120, 0xffbf}, {99, 0xffc0},  {118, 0xffc1}, {96, 0xffc2},  {97, 0xffc3},
    {98, 0xffc4},     {100, 0xffc5}, {101, 0xffc6}, {109, 0xffc7}, {103, 0xffc8}, {111, 0xffc9},
    {105, 0xffca},    {107, 0xffcb}, {113, 0xffcc}, {106, 0xffcd}, {64, 0xffce},  {79, 0xffcf},
    {80, 0xffd0},     {90, 0xffd1}, // F1 … F20
    {82, 0xffb0},     {83, 0xffb1},  {84, 0xffb2},  {85, 0xffb3},  {86, 0xffb4},  {87, 0xffb5},
    {88, 0xffb6},     {89, 0xffb7},  {91, 0xffb8},  {92, 0xffb9}, // KP_0 … KP_9
    {65, 0xffae},                                                 // KP_Decimal
    {67, 0xffaa},                                                 // KP_Multiply
    {69, 0xffab},                                                 // KP_Add
    {75, 0xffaf},                                                 // KP_Divide
    {76, 0xff8d},                                                 // KP_Enter
    {78, 0xffad},                                                 // KP_Subtract
    {81, 0xffbd},                                                 // KP_Equal
    {72, 0x1008ff13},                                             // XF86AudioRaiseVolume
    {73, 0x1008ff11},                                             // XF86AudioLowerVolume
    {74, 0x1008ff12},                                             // XF86AudioMute
};

} // namespace

std::optional<std::uint32_t> keysymForKeyCode(std::uint32_t keyCode) {
    if ((keyCode & savedKeysymBit) != 0) {
        return keyCode & ~savedKeysymBit;
    }
    for (const auto& [code, keysym] : keys) {
        if (code == keyCode) {
            return keysym;
        }
    }
    return std::nullopt;
}

unsigned xModifiers(std::uint32_t modifiers) {
    unsigned out = 0;
    if ((modifiers & savedControl) != 0) {
        out |= xControl;
    }
    if ((modifiers & savedOption) != 0) {
        out |= xAlt;
    }
    if ((modifiers & savedShift) != 0) {
        out |= xShift;
    }
    if ((modifiers & savedCommand) != 0) {
        out |= xSuper;
    }
    return out;
}

std::optional<XKeyCombination> translateShortcut(std::uint32_t keyCode, std::uint32_t modifiers) {
    const auto keysym = keysymForKeyCode(keyCode);
    if (!keysym) {
        return std::nullopt;
    }
    return XKeyCombination{*keysym, xModifiers(modifiers)};
}

} // namespace lumaro::desktop
