#pragma once

#include <QString>
#include <QStringList>

// File and folder names are data: shown exactly as written, never read as markup, mnemonics or layout
// instructions.
namespace lumaro::ShownText {

// The name with control characters and the invisible bidirectional controls replaced by U+FFFD, so a
// name cannot reorder what is shown after it ("gpj.exe" passing for "exe.jpg") or break a line. For
// labels, which also take the name as plain text (Qt::PlainText).
[[nodiscard]] QString name(const QString& text);

// A menu item's title: the name as above, tabs and line breaks as spaces, and "&" doubled so it shows
// instead of marking a shortcut key.
[[nodiscard]] QString menuTitle(const QString& text);

// A tooltip that shows the text literally: Qt guesses whether a tooltip is markup, so the text is
// escaped and handed over as markup that keeps its spaces and line breaks.
[[nodiscard]] QString toolTip(const QString& text);

// The tray icon's tooltip. A panel that takes the icon over D-Bus draws the tooltip itself and shows
// markup as its raw tags, so the status goes as plain text, on one line, which Qt's own tooltip
// never wraps either; only a text that Qt would take for markup goes as escaped markup.
[[nodiscard]] QString trayToolTip(const QString& text);

} // namespace lumaro::ShownText
