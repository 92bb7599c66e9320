#include "LumaroCore/Common/ByteCount.h"

#include <array>
#include <string_view>

namespace lumaro::ByteCount {

std::string fileSize(std::int64_t bytes) {
    const bool negative = bytes < 0;
    // Unsigned, so that the largest counts (and the most negative one) round without overflow.
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-(bytes + 1)) + 1 : static_cast<std::uint64_t>(bytes);
    const std::string sign = negative ? "-" : "";
    if (magnitude < 1000) return sign + std::to_string(magnitude) + (magnitude == 1 ? " byte" : " bytes");

    static constexpr std::array<std::string_view, 6> units{"kB", "MB", "GB", "TB", "PB", "EB"};
    std::uint64_t unit = 1000;
    for (size_t i = 0; i < units.size(); ++i, unit *= 1000) {
        const std::uint64_t tenth = unit / 10;
        const std::uint64_t tenths = magnitude / tenth + (magnitude % tenth >= tenth / 2 ? 1 : 0);
        if (tenths < 10000 || i + 1 == units.size()) {
            return sign + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " +
                   std::string(units[i]);
        }
    }
    return {}; // not reached: the last unit always answers
}

} // namespace lumaro::ByteCount
