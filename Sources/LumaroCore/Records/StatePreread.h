#pragma once

#include "LumaroCore/Records/LumaroState.h"

#include <optional>
#include <string>

// The state file read and parsed on a thread of its own while the application starts, so that the
// store's first load need not wait for it; its history is left for the store to decode when asked.
// Reading changes nothing; only a file still as it was read is taken, so a save made meanwhile (by a
// copy that was just quitting) is never passed over.
namespace lumaro::StatePreread {

// Starts reading the state file at `path`; once per run.
void start(const std::string& path);

struct Taken {
    std::string bytes;
    StateReading reading; // as LumaroState::readAllButHistory gives it
};

// What start() read at `path`, once, while the file there is still the one read; else nothing.
[[nodiscard]] std::optional<Taken> take(const std::string& path);

} // namespace lumaro::StatePreread
