#pragma once

#include <QByteArray>
#include <string>

class QWidget;

namespace lumaro::PanelSnapshot {

// The window's content as a PNG image, transparent where the window is; empty when it cannot be
// drawn (no size, no image).
[[nodiscard]] QByteArray png(QWidget& window);

// Writes `bytes` to `path` in one step, replacing an earlier file: a reader never sees half a file.
// Answers whether it was written; nothing is written for empty bytes.
bool writeFile(const std::string& path, const QByteArray& bytes);

} // namespace lumaro::PanelSnapshot
