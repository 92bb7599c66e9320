/*
 * Finds the screen under the pointer. The screens Qt reports and the pointer go through the same
 * flip into y-up coordinates, and the choice is then made on plain rectangles.
 */
#include "LumaroUI/Screen/ActiveScreen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace lumaro::ActiveScreen {

std::optional<std::size_t> pick(std::span<const ScreenFrames> screens, ScreenPoint pointer,
                                std::optional<std::size_t> primary) {
    for (std::size_t index = 0; index < screens.size(); ++index) {
        if (screens[index].frame.containsPointer(pointer)) return index;
    }
    if (primary && *primary < screens.size()) return primary;
    if (!screens.empty()) return 0;
    return std::nullopt;
}

Layout layout() {
    Layout result;
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QScreen* primary = QGuiApplication::primaryScreen();
    // Set before the loop, since each rectangle pushed below goes through this flip. Without a
    // primary screen its height stays 0.
    if (primary != nullptr) result.flip = ScreenFlip::forPrimary(primary->geometry());
    for (const QScreen* screen : screens) {
        // The count before the push is the index this screen is about to get.
        if (screen == primary) result.primary = result.screens.size();
        result.screens.push_back({result.flip.toScreen(QRectF(screen->geometry())),
                                  result.flip.toScreen(QRectF(screen->availableGeometry()))});
    }
    return result;
}

std::optional<ScreenFrames> current() {
    const Layout now = layout();
    const auto index = pick(now.screens, now.flip.toScreen(QPointF(QCursor::pos())), now.primary);
    if (!index) return std::nullopt;
    return now.screens[*index];
}

} // namespace lumaro::ActiveScreen
