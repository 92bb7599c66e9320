#pragma once

#include <string>
#include <string_view>

// Sentences that name things of the desktop Lumaro runs on (its folders, its words for a computer),
// kept together so each can be found and reworded in one place. "‹name›" stands for a quoted name.
namespace lumaro::Wording {

inline constexpr std::string_view anotherUsersFolder = "“‹name›” belongs to another user on this computer.";
inline constexpr std::string_view appDataFolder = "“‹name›” is inside a folder where apps keep their data.";
inline constexpr std::string_view cantWatchAppData = "Lumaro can't watch folders where apps keep their data.";
inline constexpr std::string_view lockedFile =
    "“‹name›” is locked. Remove its immutable attribute to move it.";
inline constexpr std::string_view notPermitted =
    "The system didn't let Lumaro use “‹name›”. Check its permissions in your file manager.";
inline constexpr std::string_view ignoreMatchesEverything =
    "That would ignore every file. To stop sorting for a while, use Pause in the tray menu.";

// The sentence with its "‹name›" replaced by `name`, its control characters shown.
[[nodiscard]] std::string with(std::string_view sentence, std::string_view name);

// `name` in quotation marks, its control characters shown, for a sentence.
[[nodiscard]] std::string quoted(std::string_view name);

} // namespace lumaro::Wording
