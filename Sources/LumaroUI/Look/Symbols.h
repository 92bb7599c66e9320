#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QStringList>
#include <string_view>

class QPainter;

// The small line symbols of the views (a file's kind, warnings, chevrons, pause), drawn by us and
// bundled as resources, each known by its symbol name ("doc.text", "pause.circle.fill").
namespace lumaro::Symbols {

[[nodiscard]] bool exists(std::string_view name);
[[nodiscard]] QStringList names();

// A symbol set beside text of `size` points covers a square this many points wide.
[[nodiscard]] double side(double size);

// The symbol in one colour (its opacity included) filling `rect`; an unknown name draws nothing.
void paint(QPainter& painter, std::string_view name, const QRectF& rect, const QColor& color);

// The symbol for text of `size` points, on a transparent square of `side(size)` logical pixels; a null
// image for an unknown name.
[[nodiscard]] QImage image(std::string_view name, const QColor& color, double size,
                           double devicePixelRatio = 1);

} // namespace lumaro::Symbols
