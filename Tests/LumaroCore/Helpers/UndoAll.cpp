// Undoes every move in a saved state's history, as the Undo of each entry would, for the scenario that
// checks that every move a killed program made can still be undone. Prints one line per entry that
// could not be undone, or that came back elsewhere than where it was, and then "undone N of M".
// Exits 0 when every entry came back to its former place.

#include "LumaroCore/Moving/Mover.h"
#include "LumaroCore/Records/LumaroState.h"
#include "LumaroCore/Records/MoveError.h"
#include "LumaroCore/Records/Store.h"
#include "Platform/System/FileContents.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const auto bytes = lumaro::sys::readRegularFile(argv[1], lumaro::Store::maxFileBytes);
    const auto state = bytes ? lumaro::LumaroState::decoded(*bytes) : std::nullopt;
    if (!state) {
        std::fprintf(stderr, "no readable state at %s\n", argv[1]);
        return 2;
    }
    std::size_t undone = 0, entries = 0;
    for (const lumaro::MoveRecord& record : state->history) {
        if (record.undone) continue;
        ++entries;
        try {
            const auto placed = lumaro::Mover::undo(record);
            if (placed.path == record.from) {
                ++undone;
            } else {
                std::printf("came back as %s: %s\n", placed.path.c_str(), record.from.c_str());
            }
        } catch (const lumaro::MoveError& error) {
            std::printf("cannot undo %s: %s\n", record.to.c_str(), error.sentence().c_str());
        }
    }
    std::printf("undone %zu of %zu\n", undone, entries);
    return undone == entries ? 0 : 1;
}
