#pragma once

#include "LumaroUI/Look/Palette.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QMenu;
class QPainter;

namespace lumaro {

// The button that stands in for a row's status while the pointer is over the row.
struct RowAction {
    QString title;
    QString accessibilityName;
    std::function<void()> action;
};

// A control that takes the status column's place entirely (the routes' mode menu): it paints itself
// at the trailing edge of the column, and a click on what it painted opens the menu it fills.
struct RowControl {
    std::function<QSizeF()> size;
    std::function<void(QPainter& painter, const QRectF& rect)> paint;
    std::function<void(QMenu& menu)> menu; // none: a label only
    QString accessibilityName;
    QString accessibilityValue;
};

// One line of every board list: symbol or check box, name with an optional second line, a gate of two
// lines, a status and a time, on the four columns of RowGrid. It is plain data the lists fill in and the
// list views paint; commands go through the callbacks it carries.
struct BoardRow {
    QString symbol;
    QString name;
    QString sub; // empty: no second line
    QString gate;
    QString gateSub; // always shown; cut to its last parts when it does not fit
    QString status;  // shown upper-cased, spoken lower-cased
    QColor statusColor;
    QString time;
    bool dimmed = false;
    Palette pal = Palette::dark;
    bool selectable = false;
    bool selected = false;
    bool selecting = false;
    std::function<void()> onToggle;
    std::optional<RowAction> hoverAction;
    std::optional<RowControl> statusControl;
    std::function<void(Qt::KeyboardModifiers)> action;
    std::optional<QString> actionName;
    std::optional<QColor> gateSubColor;
    bool focused = false;
    std::function<void()> onQuickLook;
    std::optional<double> progress;
    std::function<void(QMenu& menu)> menu;

    [[nodiscard]] bool showsCheck(bool hover) const { return selectable && (hover || selected || selecting); }

    // What a screen reader says of the row: name, gate and status, and the copy's percentage while
    // one runs; never the time.
    [[nodiscard]] QString accessibleLabel() const;
    [[nodiscard]] QString checkToolTip() const;
    [[nodiscard]] QString checkAccessibleName() const;

    // A copy's progress as the rows and tags show it: whole percent, truncated, 0% to 100%.
    [[nodiscard]] static QString percent(double fraction);
    // "A › B › C › D" kept to its last `keep` parts behind "…".
    [[nodiscard]] static QString shortened(const QString& text, int keep);
    // The first of the gate line, its last three parts and its last two that fits `width` with
    // `font`; the last is returned even when it does not fit (it is elided when drawn).
    [[nodiscard]] static QString fittingGateSub(const QString& gateSub, const QFont& font, double width);
};

// The four columns every row and the column labels share, in a row's own coordinates.
struct RowGrid {
    static constexpr double sideMargin = 22;
    static constexpr double spacing = 16;
    static constexpr double gateWidth = 250;
    static constexpr double statusWidth = 108;
    static constexpr double timeWidth = 44;

    QRectF file;
    QRectF gate;
    QRectF status;
    QRectF time;

    // The columns across `rect`, each as tall as it.
    [[nodiscard]] static RowGrid across(const QRectF& rect);
};

// What a point of a painted row hits.
enum class RowPart { none, check, hoverButton, statusControl, row };

// Lays out and paints a BoardRow; the list views and the snapshot tests use the same one.
namespace RowPainter {

inline constexpr double verticalMargin = 9;
inline constexpr double slotWidth = 18;
inline constexpr double slotGap = 10;
inline constexpr double checkSide = 28;
inline constexpr double lineGap = 2;

// Every row has the same height: two lines in the gate column, whatever the file column holds.
[[nodiscard]] double height();

// The status word's cells part-way through turning over to a new word.
struct Flap {
    QString cells;              // as many as the word's cells, padded on the leading side
    std::vector<bool> flipping; // per cell: still turning, drawn squashed
};

struct State {
    bool hover = false;
    // A progress bar being animated toward the row's progress; none draws the row's own.
    std::optional<double> shownProgress;
    std::optional<Flap> flap; // none: the status word at rest
};

// The cells of the status word: at least eight, padded on the leading side.
[[nodiscard]] QString statusCells(const QString& status);

void paint(QPainter& painter, const QRectF& rect, const BoardRow& row, const State& state);

[[nodiscard]] QRectF checkRect(const QRectF& rect);
[[nodiscard]] QRectF hoverButtonRect(const QRectF& rect, const RowAction& action);
[[nodiscard]] QRectF statusControlRect(const QRectF& rect, const RowControl& control);
[[nodiscard]] QRectF nameRect(const QRectF& rect, const BoardRow& row);
[[nodiscard]] QRectF gateSubRect(const QRectF& rect);
[[nodiscard]] RowPart hit(const QRectF& rect, const BoardRow& row, bool hover, const QPointF& point);

// Split-flap cells at rest, as FlapText draws them: `width` cells at least, padded on the leading side.
void paintFlapWord(QPainter& painter, const QRectF& rect, const QString& word, int width, double size,
                   const QColor& color, const std::vector<bool>& flipping = {});
[[nodiscard]] double flapCellWidth(double size);

} // namespace RowPainter

} // namespace lumaro
