/*
 * Lays out, paints and hit-tests one row of a board list, and makes the texts shown or spoken for
 * it. RowGrid::across cuts the row into four columns, and small functions derive the check box,
 * hover button and status control from them. Both paint and hit go through these functions, so a
 * click lands on what was drawn. Nothing is kept between calls: each result follows from the
 * rectangle, the row, the passed state and the fonts. A change to a font or margin therefore moves
 * the drawing and the click areas together.
 */
#include "LumaroUI/Board/BoardRow.h"

#include "LumaroUI/Look/Font.h"
#include "LumaroUI/Look/Metrics.h"
#include "LumaroUI/Look/PercentText.h"
#include "LumaroUI/Look/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace lumaro {

namespace {

// Splitting needs this exact text, spaces included; a path joined in any other way counts as a
// single part and is never shortened.
const QString separator = QStringLiteral(" \u203A ");

QFont nameFont() {
    return Font::system(Metrics::row, QFont::Medium);
}
QFont subFont() {
    return Font::system(Metrics::footnote);
}
// Also the font of the hover button, whose width is measured with it. Flap words do not use it,
// since their cells do the spacing.
QFont statusFont() {
    QFont font = Font::board(Metrics::body, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}
QFont timeFont() {
    return Font::board(Metrics::body, QFont::Medium);
}

double lineHeight(const QFont& font) {
    return QFontMetricsF(font).height();
}

// Elides with the same font it draws with, and leaves that font and colour set on the painter.
void drawLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
              const QColor& color, Qt::TextElideMode elide, Qt::Alignment align = Qt::AlignLeft) {
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, int(align | Qt::AlignVCenter | Qt::TextSingleLine),
                     metrics.elidedText(text, elide, rect.width()));
}

// Both text lines of a column, centred on the row's height together.
struct Lines {
    QRectF first;
    QRectF second;
};
// The second rectangle is filled in even for a single line, where it means nothing and callers
// must ignore it. In a column 60 high, lines of 20 and 16 take 38 with the gap, so they start at
// 11 and 33.
Lines lines(const QRectF& column, bool twoLines) {
    const double top = lineHeight(nameFont());
    const double bottom = lineHeight(subFont());
    const double total = twoLines ? top + RowPainter::lineGap + bottom : top;
    const double y = column.top() + (column.height() - total) / 2;
    return {QRectF(column.left(), y, column.width(), top),
            QRectF(column.left(), y + top + RowPainter::lineGap, column.width(), bottom)};
}

// Takes the row's vertical margins off. The functions below expect the whole row and call this
// themselves, so they must not be given its result.
QRectF inner(const QRectF& rect) {
    return rect.adjusted(0, RowPainter::verticalMargin, 0, -RowPainter::verticalMargin);
}

QFont hoverFont() {
    return statusFont();
}

} // namespace

QString BoardRow::percent(double fraction) {
    return percentText(fraction);
}

// With `keep` 2, "A › B › C › D" becomes "… › C › D". A text with no more than `keep` parts comes
// back unchanged, without the ellipsis, and a `keep` of zero or less leaves the ellipsis alone.
QString BoardRow::shortened(const QString& text, int keep) {
    const QStringList parts = text.split(separator);
    if (keep >= parts.size()) {
        return text;
    }
    QStringList kept{QStringLiteral("\u2026")};
    kept += parts.mid(parts.size() - std::max(keep, 0));
    return kept.join(separator);
}

QString BoardRow::fittingGateSub(const QString& gateSub, const QFont& font, double width) {
    const QFontMetricsF metrics(font);
    for (const QString& candidate : {gateSub, shortened(gateSub, 3)}) {
        if (metrics.horizontalAdvance(candidate) <= width) {
            return candidate;
        }
    }
    // A text of one or two parts comes back whole here, however wide, and is left for drawLine to
    // elide.
    return shortened(gateSub, 2);
}

QString BoardRow::accessibleLabel() const {
    QString label = name + QStringLiteral(", ") + gate + QStringLiteral(", ") + status.toLower();
    if (progress) {
        // The figure comes from the row's own progress, not from the animated value that State
        // carries.
        label += QStringLiteral(", ") + percent(*progress) + QStringLiteral(" copied");
    }
    return label;
}

QString BoardRow::checkToolTip() const {
    return selected ? QStringLiteral("Deselect")
                    : QStringLiteral("Select (Ctrl+click a row, Shift+click for a range)");
}

QString BoardRow::checkAccessibleName() const {
    return (selected ? QStringLiteral("Deselect ") : QStringLiteral("Select ")) + name;
}

// Columns are placed from the right at fixed widths and the file column takes what is left. In a
// row 900 wide, time starts at 834, status at 710 and gate at 444, which leaves the file column
// 406 from 22. Below 494 its width is 0, while the other columns keep theirs.
RowGrid RowGrid::across(const QRectF& rect) {
    const double left = rect.left() + sideMargin;
    const double right = rect.right() - sideMargin;
    const double time = right - timeWidth;
    const double status = time - spacing - statusWidth;
    const double gate = status - spacing - gateWidth;
    const double fileWidth = std::max(0.0, gate - spacing - left);
    return {QRectF(left, rect.top(), fileWidth, rect.height()),
            QRectF(gate, rect.top(), gateWidth, rect.height()),
            QRectF(status, rect.top(), statusWidth, rect.height()),
            QRectF(time, rect.top(), timeWidth, rect.height())};
}

namespace RowPainter {

// Adds up the same fonts and gap as lines(), so two lines exactly fill a row of this height
// between its margins. Change the two together.
double height() {
    return 2 * verticalMargin + lineHeight(nameFont()) + lineGap + lineHeight(subFont());
}

// Depends on the font size alone, not on the letter, so a cell stays in place when its letter
// changes.
double flapCellWidth(double size) {
    return size * 0.62;
}

QString statusCells(const QString& status) {
    const QString upper = status.toUpper();
    // Counted after upper-casing, which can lengthen a text. "Open" gets four leading spaces; a
    // word longer than eight is neither padded nor cut.
    const int cells = std::max<int>(8, int(upper.size()));
    return QString(cells - upper.size(), u' ') + upper;
}

// Cells are laid out from the right edge of `rect`, and a word longer than `width` grows to the
// left instead of being cut. "DONE" in eight cells has a pad of 4, so its letters take the last
// four; the padding cells are not drawn.
void paintFlapWord(QPainter& painter, const QRectF& rect, const QString& word, int width, double size,
                   const QColor& color, const std::vector<bool>& flipping) {
    const QString upper = word.toUpper();
    const int cells = std::max<int>(width, int(upper.size()));
    const double cell = flapCellWidth(size);
    const QFont font = Font::board(size, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    const double top = rect.top() + (rect.height() - metrics.height()) / 2;
    const double left = rect.right() - cell * cells;
    const int pad = cells - int(upper.size());
    for (int j = 0; j < int(upper.size()); ++j) {
        const QRectF box(left + cell * (pad + j), top, cell, metrics.height());
        // Flags are counted from the first cell, padding included, not from the first letter.
        // Cells beyond the end of the list are at rest.
        const std::size_t at = std::size_t(pad + j);
        if (at < flipping.size() && flipping[at]) {
            // A turning flap is seen edge-on: squashed about its middle, as FlapText draws it.
            painter.save();
            // Scaling works about the painter's origin, so the cell's centre is moved there and
            // back; otherwise the letter would shift as well as shrink.
            painter.translate(box.center());
            painter.scale(1, 0.55);
            painter.translate(-box.center());
            painter.drawText(box, Qt::AlignCenter, QString(upper[j]));
            painter.restore();
            continue;
        }
        painter.drawText(box, Qt::AlignCenter, QString(upper[j]));
    }
}

// The box is wider than the slot it is centred on, which gives a larger target: in a row starting
// at 0 the slot covers 22 to 40 and the box 17 to 45, still clear of the name at 50.
QRectF checkRect(const QRectF& rect) {
    const RowGrid grid = RowGrid::across(inner(rect));
    const QPointF centre(grid.file.left() + slotWidth / 2, grid.file.center().y());
    return {centre.x() - checkSide / 2, centre.y() - checkSide / 2, checkSide, checkSide};
}

QRectF hoverButtonRect(const QRectF& rect, const RowAction& action) {
    const RowGrid grid = RowGrid::across(inner(rect));
    const QFontMetricsF metrics(hoverFont());
    const double width =
        std::min(grid.status.width(), std::ceil(metrics.horizontalAdvance(action.title)) + 16);
    const double height = std::max(28.0, std::ceil(metrics.height()));
    return {grid.status.right() - width, grid.status.center().y() - height / 2, width, height};
}

QRectF statusControlRect(const QRectF& rect, const RowControl& control) {
    const RowGrid grid = RowGrid::across(inner(rect));
    // A control without a size callback gets the full column and a height of 28. The width it asks
    // for is capped to the column, its height is not.
    const QSizeF size = control.size ? control.size() : QSizeF(grid.status.width(), 28);
    const double width = std::min(grid.status.width(), size.width());
    return {grid.status.right() - width, grid.status.center().y() - size.height() / 2, width, size.height()};
}

QRectF nameRect(const QRectF& rect, const BoardRow& row) {
    const RowGrid grid = RowGrid::across(inner(rect));
    const QRectF text = grid.file.adjusted(slotWidth + slotGap, 0, 0, 0);
    return lines(text, !row.sub.isEmpty()).first;
}

QRectF gateSubRect(const QRectF& rect) {
    return lines(RowGrid::across(inner(rect)).gate, true).second;
}

// Follows the same precedence as the painting: the check box comes first, and a status control
// rules out the hover button even where the point misses the control. What is left of the row
// counts as the row itself.
RowPart hit(const QRectF& rect, const BoardRow& row, bool hover, const QPointF& point) {
    if (!rect.contains(point)) {
        return RowPart::none;
    }
    if (row.showsCheck(hover) && checkRect(rect).contains(point)) {
        return RowPart::check;
    }
    if (row.statusControl) {
        if (statusControlRect(rect, *row.statusControl).contains(point)) {
            return RowPart::statusControl;
        }
    } else if (hover && row.hoverAction && hoverButtonRect(rect, *row.hoverAction).contains(point)) {
        return RowPart::hoverButton;
    }
    return RowPart::row;
}

namespace {

// The first that applies takes the column: control, hover button, percentage, turning flaps, then
// the word at rest. A copying row with a hover action thus shows its button instead of the
// percentage while the pointer is over it. `rect` is the whole row and `column` the status column
// inside its margins.
void paintStatus(QPainter& painter, const QRectF& rect, const QRectF& column, const BoardRow& row, bool hover,
                 const std::optional<Flap>& flap) {
    if (row.statusControl) {
        if (row.statusControl->paint) {
            row.statusControl->paint(painter, statusControlRect(rect, *row.statusControl));
        }
        // Leaves even when the control has no paint callback, so the column stays empty and the
        // status word does not appear in its place.
        return;
    }
    if (hover && row.hoverAction) {
        const QRectF button = hoverButtonRect(rect, *row.hoverAction);
        QPainterPath path;
        path.addRoundedRect(button, Metrics::radiusControl, Metrics::radiusControl);
        painter.fillPath(path, row.pal.amberSoft());
        drawLine(painter, button, row.hoverAction->title, hoverFont(), row.pal.amber(), Qt::ElideNone,
                 Qt::AlignHCenter);
        return;
    }
    if (row.progress) {
        // Digits in equal cells, so the number does not jitter as it counts.
        const QString text = BoardRow::percent(*row.progress);
        const QFont font = statusFont();
        const double cell = QFontMetricsF(font).horizontalAdvance(QStringLiteral("0")) + 0.8;
        painter.setFont(font);
        painter.setPen(row.statusColor);
        // Starting from the right edge keeps the last character still when the number gains a
        // digit, as from 9% to 10%.
        double x = column.right() - cell * double(text.size());
        for (QChar c : text) {
            painter.drawText(QRectF(x, column.top(), cell, column.height()), Qt::AlignCenter, QString(c));
            x += cell;
        }
        return;
    }
    if (flap) {
        // The cells already hold their padding, so their own count is passed as the width; extra
        // padding would shift them against their flags.
        paintFlapWord(painter, column, flap->cells, int(flap->cells.size()), Metrics::body, row.statusColor,
                      flap->flipping);
        return;
    }
    // The same minimum of eight as in statusCells, so a word comes to rest on the cells it turned
    // in.
    paintFlapWord(painter, column, row.status, std::max<int>(8, int(row.status.size())), Metrics::body,
                  row.statusColor);
}

} // namespace

void paint(QPainter& painter, const QRectF& rect, const BoardRow& row, const State& state) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Palette& pal = row.pal;

    // Selection wins over hover; the two backgrounds are never laid over each other.
    if (row.selected) {
        painter.fillRect(rect, pal.amberSoft());
    } else if (state.hover) {
        painter.fillRect(rect, pal.hover());
    }
    if (row.focused) {
        QPainterPath ring;
        // A pen 2 wide reaches 1 to each side of its path, so the extra 1 keeps the ring's outer
        // edge within the row and 8 in from its sides.
        ring.addRoundedRect(rect.adjusted(8 + 1, 1, -8 - 1, -1), Metrics::radiusControl,
                            Metrics::radiusControl);
        painter.strokePath(ring, QPen(pal.amber(), 2));
    }

    const QRectF content = inner(rect);
    const RowGrid grid = RowGrid::across(content);

    // File column: the leading slot, then the name over its second line.
    if (row.showsCheck(state.hover)) {
        const QRectF box = checkRect(rect);
        const double side = Symbols::side(15);
        const QRectF symbolRect(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
        Symbols::paint(painter, row.selected ? "checkmark.circle.fill" : "circle", symbolRect,
                       row.selected ? pal.amber() : pal.faint());
    } else if (!row.symbol.isEmpty()) {
        const double side = Symbols::side(Metrics::body);
        const QRectF symbolRect(grid.file.left() + (slotWidth - side) / 2, grid.file.center().y() - side / 2,
                                side, side);
        Symbols::paint(painter, row.symbol.toStdString(), symbolRect, pal.meta());
    }
    const QColor primary = row.dimmed ? pal.done() : pal.text();
    // The slot is kept free even without a symbol or check box, so the name does not move when the
    // box appears on hover.
    const Lines file = lines(grid.file.adjusted(slotWidth + slotGap, 0, 0, 0), !row.sub.isEmpty());
    // Cutting the middle keeps both the start of a name and its ending, where a file's extension
    // is.
    drawLine(painter, file.first, row.name, nameFont(), primary, Qt::ElideMiddle);
    if (!row.sub.isEmpty()) {
        drawLine(painter, file.second, row.sub, subFont(), pal.meta(), Qt::ElideRight);
    }

    // Gate column: always two lines.
    const Lines gate = lines(grid.gate, true);
    drawLine(painter, gate.first, row.gate, nameFont(), primary, Qt::ElideRight);
    // The text is chosen with the font and width it is drawn with, so eliding starts only when
    // even the shortest form is too wide.
    drawLine(painter, gate.second, BoardRow::fittingGateSub(row.gateSub, subFont(), gate.second.width()),
             subFont(), row.gateSubColor.value_or(pal.meta()), Qt::ElideRight);

    // Passes the whole row, not `content`, because the button and control rectangles take the
    // margins off themselves.
    paintStatus(painter, rect, grid.status, row, state.hover, state.flap);

    drawLine(painter, grid.time, row.time, timeFont(), pal.meta(), Qt::ElideNone, Qt::AlignRight);

    // An animated value moves only the bar; the percentage in the status column is still the row's
    // own progress.
    const std::optional<double> progress = state.shownProgress ? state.shownProgress : row.progress;
    if (progress) {
        // Clamping does not sort out a not-a-number, so every value that is not finite counts as 0
        // and draws no bar.
        const double fraction = std::isfinite(*progress) ? std::clamp(*progress, 0.0, 1.0) : 0.0;
        // The bar runs between the side margins on the row's last 2 units: at a quarter of a row
        // 900 wide it covers 214 of 856, starting at 22.
        const double available = rect.width() - 2 * RowGrid::sideMargin;
        if (fraction > 0) {
            QColor bar = pal.amber();
            bar.setAlphaF(bar.alphaF() * 0.6f);
            painter.fillRect(
                QRectF(rect.left() + RowGrid::sideMargin, rect.bottom() - 2, available * fraction, 2), bar);
        }
    }
    painter.restore();
}

} // namespace RowPainter

} // namespace lumaro
