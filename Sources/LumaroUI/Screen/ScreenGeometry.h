#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>

namespace lumaro {

// Board and panel geometry works in screen coordinates: points, origin at the bottom left of the
// primary screen, y growing upward. Qt places windows with y growing downward, so frames are flipped
// once, by ScreenFlip, where they meet a window.

struct ScreenPoint {
    double x = 0;
    double y = 0;

    bool operator==(const ScreenPoint&) const = default;
};

struct ScreenOffset {
    double dx = 0;
    double dy = 0;

    bool operator==(const ScreenOffset&) const = default;
};

struct ScreenSize {
    double width = 0;
    double height = 0;

    bool operator==(const ScreenSize&) const = default;
};

struct ScreenRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    [[nodiscard]] double minX() const { return x; }
    [[nodiscard]] double maxX() const { return x + width; }
    [[nodiscard]] double midX() const { return x + width / 2; }
    [[nodiscard]] double minY() const { return y; }
    [[nodiscard]] double maxY() const { return y + height; }
    [[nodiscard]] double midY() const { return y + height / 2; }

    // The pointer test of y-up frames: the left and top edges belong to the rect, the right and bottom
    // ones do not. After a flip this is exactly QRect::contains on the window side, so a pointer on the
    // seam between two screens lands on the same screen either way.
    [[nodiscard]] bool containsPointer(ScreenPoint p) const {
        return p.x >= minX() && p.x < maxX() && p.y > minY() && p.y <= maxY();
    }

    bool operator==(const ScreenRect&) const = default;
};

// Margins around the board; leading is the low-x side and trailing the high-x side.
struct EdgeInsets {
    double top = 0;
    double leading = 0;
    double bottom = 0;
    double trailing = 0;

    bool operator==(const EdgeInsets&) const = default;
};

// One screen: its whole frame and the part left to windows (without desktop panels and docks).
struct ScreenFrames {
    ScreenRect frame;
    ScreenRect visible;

    bool operator==(const ScreenFrames&) const = default;
};

// Converts between screen coordinates and Qt's window coordinates: y' = height − y − h, its own inverse.
struct ScreenFlip {
    // Where the primary screen's bottom lies in window coordinates.
    double height = 0;

    [[nodiscard]] static ScreenFlip forPrimary(const QRect& primaryGeometry) {
        return {static_cast<double>(primaryGeometry.y()) + primaryGeometry.height()};
    }

    [[nodiscard]] ScreenRect toScreen(const QRectF& window) const {
        return {window.x(), height - window.y() - window.height(), window.width(), window.height()};
    }
    [[nodiscard]] ScreenPoint toScreen(const QPointF& window) const {
        return {window.x(), height - window.y()};
    }
    [[nodiscard]] QRectF toWindow(const ScreenRect& rect) const {
        return {rect.x, height - rect.y - rect.height, rect.width, rect.height};
    }
    // A window's geometry in whole pixels, halves rounded away from zero.
    [[nodiscard]] QRect toWindowPixels(const ScreenRect& rect) const;
};

} // namespace lumaro
