#pragma once

#include "LumaroCore/Records/LumaroState.h"

#include <cstdint>
#include <string>

namespace lumaro::test {

// A state told apart by its number (the one file number it holds), rebuilt exactly from that number
// by any process. Sizes vary with the number so successive files differ in length. Whole-second dates
// and fixed ids, so a state read back equals the one built.
inline LumaroState numberedState(std::uint64_t number) {
    const auto id = [](std::uint64_t a, std::uint64_t b) {
        Uuid u;
        for (int i = 0; i < 8; ++i) {
            u.bytes[static_cast<size_t>(i)] = static_cast<std::uint8_t>(a >> (8 * i));
            u.bytes[static_cast<size_t>(8 + i)] = static_cast<std::uint8_t>(b >> (8 * i));
        }
        return u;
    };
    const auto at = [](std::uint64_t offset) {
        return dateFromSeconds(1'750'000'000 + static_cast<std::int64_t>(offset));
    };

    LumaroState state;
    state.settings = LumaroSettings::defaults("/home/ada");
    for (std::uint64_t i = 0; i < 2 + number % 4; ++i) {
        state.routes.push_back({.id = id(number, 1000 + i),
                                .matcher = Matcher::ext("ext" + std::to_string(i)),
                                .target = Target::folder("/home/ada/Sorted/" + std::to_string(number)),
                                .mode = RouteMode::ask,
                                .uses = static_cast<std::int64_t>(number),
                                .corrections = 0,
                                .createdAt = at(number),
                                .lastUsedAt = std::nullopt,
                                .builtIn = false});
    }
    for (std::uint64_t i = 0; i < number % 37; ++i) {
        MoveRecord record;
        record.id = id(number, i);
        record.name = "file " + std::to_string(number) + "-" + std::to_string(i) + ".pdf";
        record.from = "/home/ada/Downloads/" + record.name;
        record.to = "/home/ada/Documents/" + record.name;
        record.at = at(number + i);
        record.gate = "Documents";
        record.pathLabel = "Documents";
        record.fileID = number * 100 + i;
        state.history.push_back(record);
    }
    state.held = {number};
    state.welcomed = number % 2 == 1;
    if (number % 3 == 0)
        state.resume = WatchResume{.eventID = number, .volumes = {{"/home/ada", "ROOT"}}, .at = at(number)};
    return state;
}

} // namespace lumaro::test
