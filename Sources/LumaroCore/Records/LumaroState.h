#pragma once

#include "LumaroCore/Common/JsonSkim.h"
#include "LumaroCore/Records/LumaroSettings.h"
#include "LumaroCore/Records/MoveRecord.h"
#include "LumaroCore/Records/Route.h"
#include "LumaroCore/Watching/WatchResume.h"

#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

// Everything remembered between runs, saved as one file.
struct LumaroState {
    // The store never writes more history than this; older entries go first.
    static constexpr std::size_t historyLimit = 2000;

    std::int64_t schema = 1;
    LumaroSettings settings;
    std::vector<Route> routes;       // in the order the planner tries them
    std::vector<MoveRecord> history; // oldest first
    std::set<std::uint64_t> held;    // file numbers of files the user chose to keep where they are
    bool welcomed = false;
    std::optional<WatchResume> resume;

    // A new user's state: default settings and the four built-in routes.
    [[nodiscard]] static LumaroState fresh(const std::string& home);

    // The state file's bytes: compact JSON. Text that is not valid UTF-8 (a file name in another
    // encoding) is written with replacement characters rather than failing the whole save; the paths
    // of the history also keep their exact bytes beside it (PathJson).
    [[nodiscard]] std::string encoded() const;
    // Nothing when the bytes are not a usable state file.
    [[nodiscard]] static std::optional<LumaroState> decoded(std::string_view bytes);

    // The state in the bytes, or why there is none, and what had to be left out of it.
    [[nodiscard]] static struct StateReading read(std::string_view bytes);
    // The same reading, except that a history list may be left for readHistory (the reading's
    // `historyLeft` says where it lies in the bytes): the whole text is still checked, so what read
    // would refuse, this refuses in the same words, and only the history's own entries remain.
    [[nodiscard]] static struct StateReading readAllButHistory(std::string_view bytes);
    // The history in the text of the list readAllButHistory left; nothing if it does not read as then.
    [[nodiscard]] static std::optional<struct HistoryReading> readHistory(std::string_view list);

    bool operator==(const LumaroState&) const = default;
};

// What reading a state file gave: the state, or why there is none; and how many of its records could
// not be read and were left out of it.
struct StateReading {
    std::optional<LumaroState> state;
    std::string problem; // when there is no state: why, in a few plain words
    std::size_t droppedRoutes = 0;
    std::size_t droppedHistory = 0;
    std::size_t droppedHeld = 0; // file numbers of kept files, lost with a damaged list
    // Where the history's list lies in the bytes, when the state has none yet: readHistory has it.
    std::optional<JsonSkim::Span> historyLeft;

    [[nodiscard]] std::size_t dropped() const { return droppedRoutes + droppedHistory + droppedHeld; }
};

// A history read apart from the rest of its state file.
struct HistoryReading {
    std::vector<MoveRecord> entries;
    std::size_t dropped = 0; // entries that could not be read and were left out
};

void to_json(nlohmann::json& j, const LumaroState& state); // "resume" only when present
// Reads older and damaged files: one route or history entry that cannot be read is left out; bad
// "held", "welcomed" or "resume" values take their defaults. Throws DecodeError when there are no
// readable settings, "schema" is not a number, or "routes" or "history" is not a list.
void from_json(const nlohmann::json& j, LumaroState& state);

} // namespace lumaro
