#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The words a person reads that are said in more than one place, or that name things of the desktop
// Lumaro runs on (its folders, its keys, its words for a computer), kept together so each can be found
// and reworded in one place. "‹name›" stands for a quoted name. Nothing is translated, so the texts are
// plain English here and nowhere wrapped for translation.
namespace lumaro::Wording {

// "1 file", "3 files".
[[nodiscard]] std::string counted(std::int64_t count, std::string_view one, std::string_view many);
[[nodiscard]] std::string files(std::int64_t count);

// Commands offered by more than one menu, list or tag.
inline constexpr std::string_view undoMove = "Undo Move";
inline constexpr std::string_view showInFolder = "Show in Folder";
inline constexpr std::string_view showInFileManager = "Show in File Manager…";
inline constexpr std::string_view chooseFolder = "Choose Folder…";
inline constexpr std::string_view chooseAFolder = "Choose a folder";
inline constexpr std::string_view runAutomatically = "Run Automatically";
inline constexpr std::string_view copyDiagnostics = "Copy Diagnostics";
inline constexpr std::string_view settingsTitle = "Lumaro Settings";
inline constexpr std::string_view aboutTitle = "About Lumaro";
// "Review 3 Older Files": the plural stays for a single file.
[[nodiscard]] std::string reviewOlder(std::int64_t count);

// The settings window's keys and notes.
inline constexpr std::string_view boardShortcut = "Ctrl+Alt+Space";
inline constexpr std::string_view needsModifier =
    "A shortcut needs Ctrl, Alt or Super, so it doesn't take a key away from typing.";
inline constexpr std::string_view opensBoard =
    "Ctrl+Alt+Space already opens the board. Choose a different shortcut.";
// A key X gives no symbol for cannot be grabbed, so it cannot be a shortcut.
inline constexpr std::string_view unknownKey =
    "Lumaro can't use that key in a shortcut. Choose a different one.";
inline constexpr std::string_view screenshotsFooter =
    "Text is read on this computer and never leaves it. It's stored with your move history and erased by "
    "Reset Lumaro.";
inline constexpr std::string_view archiveFooter =
    "Select files on the board (Ctrl+click, Shift+click or Ctrl+A) and choose Archive to put them aside. "
    "Archiving never teaches Lumaro a route.";
inline constexpr std::string_view backupFooter =
    "Export saves your routes to a file you can keep as a backup or import on another computer. It holds "
    "routes only: no move history and no text from screenshots. Imported folders are checked the same way "
    "as folders you pick.";

// Sentences about the desktop's folders and files.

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
