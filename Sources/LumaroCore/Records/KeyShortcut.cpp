/*
 * Writes a shortcut out as readable text and converts it to and from JSON, where the modifiers
 * stay a plain bit mask.
 */
#include "LumaroCore/Records/KeyShortcut.h"

#include "LumaroCore/Common/Json.h"

#include <array>
#include <string_view>
#include <utility>

namespace lumaro {
namespace {

// The desktop's names for the modifiers, in the order they are shown.
constexpr std::array<std::pair<std::uint32_t, std::string_view>, 4> kModifierNames{{
    {KeyShortcut::control, "Ctrl+"},
    {KeyShortcut::option, "Alt+"},
    {KeyShortcut::shift, "Shift+"},
    {KeyShortcut::command, "Super+"},
}};

} // namespace

std::string KeyShortcut::display() const {
    std::string out;
    for (const auto& [bit, name] : kModifierNames) {
        // The table's order, not the bits' numeric order, sets the sequence. Modifiers 0x1800 with
        // the key "Space" give "Ctrl+Alt+Space"; bits outside the table are left out of the text.
        if (modifiers & bit) out += name;
    }
    return out + key;
}

void to_json(nlohmann::json& j, const KeyShortcut& shortcut) {
    j = Json{{"keyCode", shortcut.keyCode}, {"modifiers", shortcut.modifiers}, {"key", shortcut.key}};
}

void from_json(const nlohmann::json& j, KeyShortcut& shortcut) {
    shortcut.keyCode = jsonRequire<std::uint32_t>(j, "keyCode");
    shortcut.modifiers = jsonRequire<std::uint32_t>(j, "modifiers");
    shortcut.key = jsonRequire<std::string>(j, "key");
}

} // namespace lumaro
