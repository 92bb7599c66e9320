/*
 * Derives a tag's words, tones, icon, line limits and lifetime from a departure, keeping no state
 * of its own. Most answers follow a fixed precedence: a failure hides the proposal, and a missing
 * proposal has its own wording. Names, reasons and paths pass through one cleaning helper before
 * they are joined into sentences. Tones are returned as pointers to Palette members, so the caller
 * picks the palette they are read from.
 */
#include "LumaroUI/Tags/TagContent.h"

#include "LumaroUI/Look/KindSymbol.h"
#include "LumaroUI/Look/ShownText.h"

#include <QStringList>
#include <algorithm>

namespace lumaro::TagContent {

namespace {

using Status = Departure::Status;

// Enough for a clash's whole question, however long the two names.
constexpr int clashLineLimit = 8;

// shortPath() splits on exactly this string, spaces included; a label joined in another way stays
// whole.
const QString pathStep = QStringLiteral(" \u203A ");

// Names and sentences that may hold names, as characters to show.
QString shown(const std::string& text) {
    return ShownText::name(QString::fromUtf8(text));
}

// Reads the failure unchecked, so callers test for one first.
QString failure(const Departure& d) {
    return shown(*d.failure);
}

} // namespace

QString name(const Departure& departure) {
    return shown(departure.name());
}

QString actionWord(const Departure& d) {
    switch (d.status) {
    case Status::boarding:
        // A clash outranks a failure, so a departure with both offers BOTH and not RETRY.
        if (d.clash) return QStringLiteral("BOTH");
        if (d.failure) return d.isUnsorted() ? QStringLiteral("CHOOSE") : QStringLiteral("RETRY");
        if (d.isUnsorted()) return QStringLiteral("CHOOSE");
        // Reads the proposal unchecked, relying on a departure that is not unsorted to have one.
        // The departed case below makes no such assumption and tests it.
        if (d.proposal->isTrash) return QStringLiteral("TRASH");
        return QStringLiteral("MOVE");
    case Status::moving:
        return QStringLiteral("MOVING");
    case Status::departed:
        if (d.archived) return QStringLiteral("ARCHIVED");
        if (d.proposal && d.proposal->isTrash) return QStringLiteral("TRASHED");
        return QStringLiteral("MOVED");
    case Status::held:
        return QStringLiteral("KEPT");
    }
    return {};
}

ToneOf actionTone(const Departure& d) {
    if (d.status != Status::boarding) return &Palette::done;
    return d.failure ? &Palette::alert : &Palette::amber;
}

QString primaryLabel(const Departure& d) {
    // The branches below compare with the exact words of actionWord(), so a word changed there has
    // to change here too.
    const QString word = actionWord(d);
    const QString n = name(d);
    if (word == u"MOVE")
        return QStringLiteral("Move ") + n + QStringLiteral(" to ") + shown(d.proposal->gate);
    if (word == u"TRASH") return QStringLiteral("Move ") + n + QStringLiteral(" to the Trash");
    if (word == u"CHOOSE") return QStringLiteral("Choose a folder for ") + n;
    if (word == u"RETRY") return QStringLiteral("Try moving ") + n + QStringLiteral(" again");
    if (word == u"BOTH") return QStringLiteral("Keep both: move ") + n + QStringLiteral(" under a new name");
    // The remaining words are states, not actions, and only change case: "MOVED" becomes "Moved".
    return word.left(1) + word.mid(1).toLower();
}

QString shortPath(const QString& label) {
    const QStringList steps = label.split(pathStep);
    // Keeps the last two steps: "A › B › C" becomes "B › C". The lower bound of 0 leaves a label
    // of one step as it is.
    return steps.mid(std::max<qsizetype>(0, steps.size() - 2)).join(pathStep);
}

std::vector<Run> destinationLine(const Departure& d, bool hovering) {
    if (d.failure) return {{failure(d), &Palette::alert}};
    // Hovering swaps the path for the reason; without a proposal there is no reason, and the line
    // stays the same.
    if (hovering && d.proposal) return {{shown(d.proposal->reason), &Palette::meta}};
    if (!d.proposal) return {{QStringLiteral("No route yet \u00B7 choose a folder once"), &Palette::meta}};
    std::vector<Run> runs{{QStringLiteral("\u2192 "), &Palette::amber},
                          {shortPath(shown(d.proposal->pathLabel)), &Palette::meta}};
    if (d.proposal->createsFolder) runs.push_back({QStringLiteral("  new folder"), &Palette::faint});
    return runs;
}

int destinationLineLimit(const Departure& d, bool hovering) {
    // Hovering earns more lines only for a failure; a proposal's reason still gets one.
    if (!d.failure) return 1;
    // The clash limit needs a failure as well, since the line above has already answered for
    // departures without one.
    if (d.clash && d.status == Status::boarding) return clashLineLimit;
    return hovering ? 4 : 2;
}

bool showsLeave(const Departure& d) {
    return d.status == Status::boarding && d.clash.has_value();
}

QString leaveAccessibilityLabel(const Departure& d) {
    return QStringLiteral("Leave ") + name(d) + QStringLiteral(" where it is");
}

std::string_view iconSymbol(const Departure& d) {
    // A failure's warning sign replaces the symbol of the file's kind.
    return d.failure ? std::string_view("exclamationmark.triangle") : symbol(d.facts.kind);
}

ToneOf iconTone(const Departure& d) {
    return d.failure ? &Palette::alert : &Palette::text;
}

QString accessibilitySummary(const Departure& d) {
    QStringList parts{name(d)};
    if (d.failure) {
        parts.append(failure(d));
    } else if (d.proposal && d.proposal->isTrash) {
        parts.append(QStringLiteral("Suggested: Trash. ") + shown(d.proposal->reason));
    } else if (d.proposal) {
        parts.append(QStringLiteral("Suggested: ") + shown(d.proposal->pathLabel) + QStringLiteral(". ") +
                     shown(d.proposal->reason));
    } else {
        parts.append(QStringLiteral("No route yet"));
    }
    return parts.join(QStringLiteral(". "));
}

QString toolTip(const Departure& d) {
    if (d.failure) return failure(d);
    if (!d.proposal)
        return QStringLiteral("Lumaro doesn't know this kind of file yet. Choose a folder once and it will "
                              "remember.");
    return shown(d.proposal->reason);
}

bool showsCancel(const Departure& d) {
    // A move without progress yet offers no cancel, and so no percentage either.
    return d.status == Status::moving && d.progress.has_value();
}

bool showsPercent(const Departure& d) {
    return showsCancel(d);
}

QString cancelAccessibilityLabel(const Departure& d) {
    return QStringLiteral("Cancel move ") + name(d);
}

bool showsUndo(const Departure& d) {
    // Needs all three: a move made by hand gets no undo here, and without a record there is
    // nothing for TagActions::undo to act on.
    return d.status == Status::departed && d.automatic && d.recordID.has_value();
}

QString undoAccessibilityLabel(const Departure& d) {
    return QStringLiteral("Undo move of ") + name(d);
}

double lifetime(const Departure& d, double tagSeconds) {
    // Comes before the failure test, so a departed file gets 5 seconds whatever else is set.
    if (d.status == Status::departed) return 5;
    // A failure stays for at least 15 seconds: a setting of 8 gives 15, a setting of 30 gives 30.
    if (d.failure) return std::max(15.0, tagSeconds);
    return tagSeconds;
}

} // namespace lumaro::TagContent
