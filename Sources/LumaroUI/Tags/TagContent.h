#pragma once

#include "LumaroUI/Look/Palette.h"
#include "LumaroUI/Model/Records/Departure.h"

#include <QColor>
#include <QString>
#include <string_view>
#include <vector>

// What a file's tag says, worked out from the file alone: its words, labels and colours. Every name
// in these texts is the file's own, shown character for character.
namespace lumaro::TagContent {

// One of the palette's tones, named by its accessor.
using ToneOf = QColor (Palette::*)() const;

// A piece of the destination line in its own tone.
struct Run {
    QString text;
    ToneOf tone = &Palette::meta;

    bool operator==(const Run&) const = default;
};

// The name the file has, or will have once moved.
[[nodiscard]] QString name(const Departure& departure);

// The upper-case word on the primary button: MOVE, TRASH, CHOOSE, RETRY, BOTH, MOVING, MOVED, …
[[nodiscard]] QString actionWord(const Departure& departure);
[[nodiscard]] ToneOf actionTone(const Departure& departure);
// What the primary button does, said in full.
[[nodiscard]] QString primaryLabel(const Departure& departure);

// The line under the name: the failure, the reason while the pointer is over the tag, or where the
// file goes.
[[nodiscard]] std::vector<Run> destinationLine(const Departure& departure, bool hovering);
// How many lines the destination line may take; a clash's question is never cut.
[[nodiscard]] int destinationLineLimit(const Departure& departure, bool hovering);
// The last two steps of a folder label ("Documents › Work › 2026" → "Work › 2026").
[[nodiscard]] QString shortPath(const QString& label);

[[nodiscard]] std::string_view iconSymbol(const Departure& departure);
[[nodiscard]] ToneOf iconTone(const Departure& departure);

[[nodiscard]] QString accessibilitySummary(const Departure& departure);
// Plain text; the view escapes it for the tooltip.
[[nodiscard]] QString toolTip(const Departure& departure);

// Cancel shows while a copy to another drive reports how far it got.
[[nodiscard]] bool showsCancel(const Departure& departure);
// The percentage shows in place of the action word for the same copy.
[[nodiscard]] bool showsPercent(const Departure& departure);
[[nodiscard]] QString cancelAccessibilityLabel(const Departure& departure);
// A name clash asks "keep both, or leave it?": the primary button keeps both, this one leaves it.
[[nodiscard]] bool showsLeave(const Departure& departure);
[[nodiscard]] QString leaveAccessibilityLabel(const Departure& departure);
// A file moved on its own offers to take the move back while its record is known.
[[nodiscard]] bool showsUndo(const Departure& departure);
[[nodiscard]] QString undoAccessibilityLabel(const Departure& departure);

// Seconds the tag stays on screen when it comes: a moved file's briefly, a failure's longer.
[[nodiscard]] double lifetime(const Departure& departure, double tagSeconds);

} // namespace lumaro::TagContent
