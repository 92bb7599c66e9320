#pragma once

#include <QString>
#include <string_view>

// File and folder names are data: these turn them into text a view can show without any of their
// characters being read as markup, a mnemonic or a layout instruction.
namespace lumaro::ShownText {

// A name's bytes as one line of text: invalid UTF-8 shows as replacement characters, tabs and line
// breaks become spaces, and other control characters and the bidirectional overrides (which could
// make "exe.pdf" read as "fdp.exe") become U+FFFD.
[[nodiscard]] QString line(std::string_view bytes);
[[nodiscard]] QString line(const QString& text);

// For a menu or button title: as `line`, with "&" doubled so it shows instead of marking a shortcut.
[[nodiscard]] QString menu(const QString& text);

// For a tooltip, which Qt reads as rich text whenever it looks like markup: the text as HTML that
// shows exactly these characters.
[[nodiscard]] QString toolTip(const QString& text);

} // namespace lumaro::ShownText
