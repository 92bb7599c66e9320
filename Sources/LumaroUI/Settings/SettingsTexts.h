#pragma once

// The settings window's sentences that read differently on Linux than in the original wording, kept
// together so the rewordings can be checked in one place.
namespace lumaro::SettingsTexts {

inline constexpr const char* needsModifier =
    "A shortcut needs Ctrl, Alt or Super, so it doesn't take a key away from typing.";
inline constexpr const char* opensBoard =
    "Ctrl+Alt+Space already opens the board. Choose a different shortcut.";
// A key X gives no symbol for cannot be grabbed, so it cannot be a shortcut.
inline constexpr const char* unknownKey = "Lumaro can't use that key in a shortcut. Choose a different one.";
inline constexpr const char* boardShortcut = "Ctrl+Alt+Space";
inline constexpr const char* screenshotsFooter =
    "Text is read on this computer and never leaves it. It's stored with your move history and erased by "
    "Reset Lumaro.";
inline constexpr const char* archiveFooter =
    "Select files on the board (Ctrl+click, Shift+click or Ctrl+A) and choose Archive to put them aside. "
    "Archiving never teaches Lumaro a route.";
inline constexpr const char* backupFooter =
    "Export saves your routes to a file you can keep as a backup or import on another computer. It holds "
    "routes only: no move history and no text from screenshots. Imported folders are checked the same way "
    "as folders you pick.";

} // namespace lumaro::SettingsTexts
