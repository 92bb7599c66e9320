#pragma once

// Type sizes and corner radii in points; one point is one logical pixel on screen.
namespace lumaro::Metrics {

inline constexpr double caption = 11;
inline constexpr double footnote = 12.5;
inline constexpr double body = 13;
inline constexpr double row = 15;
inline constexpr double title = 20;

inline constexpr double radiusSmall = 6;
inline constexpr double radiusControl = 8;
inline constexpr double radiusCard = 18;
inline constexpr double radiusBoard = 24;

} // namespace lumaro::Metrics
