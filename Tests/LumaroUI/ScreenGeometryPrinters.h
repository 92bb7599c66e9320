/*
 * Prints geometry records as tuples in failed GoogleTest assertions, insets in the order top,
 * leading, bottom, trailing; the functions are inline so that several test sources can include
 * them.
 */
#pragma once

#include "LumaroUI/Screen/ScreenGeometry.h"

#include <ostream>

// Readable failure messages for the geometry records.
namespace lumaro {

inline void PrintTo(const ScreenRect& r, std::ostream* os) {
    *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
inline void PrintTo(const ScreenPoint& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}
inline void PrintTo(const EdgeInsets& m, std::ostream* os) {
    *os << "(" << m.top << ", " << m.leading << ", " << m.bottom << ", " << m.trailing << ")";
}

} // namespace lumaro
