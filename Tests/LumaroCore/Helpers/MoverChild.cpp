// Moves one file into a folder with a crash journal, making a history entry, for the crash test that
// kills it at random moments. Writes "s" on standard output once the journal is open and the move
// begins, "d" once the move has returned. With a fourth argument, "committed" or "parked", it stops for good
// at that moment of a copy instead and writes "w" there: once the copy has its name, or once the source has
// been set aside. "renamed" moves the file within its drive as one of a batch and stops once the move has
// returned, before the batch ends.

#include "LumaroCore/Moving/InflightJournal.h"
#include "LumaroCore/Moving/Mover.h"
#include "LumaroCore/Moving/MoverBatch.h"
#include "LumaroCore/Records/MoveError.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) return 2;
    const std::string stopAt = argc == 5 ? argv[4] : "";
    const auto wait = [](const std::string&) {
        if (::write(STDOUT_FILENO, "w", 1) != 1) std::_Exit(1);
        for (;;)
            ::pause();
    };
    lumaro::Mover::Hooks hooks;
    if (stopAt == "committed") hooks.beforeRemovingSource = wait;
    if (stopAt == "parked") hooks.sourceParked = wait;
    lumaro::InflightJournal journal{std::string(argv[3])};
    lumaro::MoveProgress progress;
    if (::write(STDOUT_FILENO, "s", 1) != 1) return 1;
    try {
        const lumaro::Mover::Request request{.source = argv[1],
                                             .folder = argv[2],
                                             .name = std::nullopt,
                                             .base = std::nullopt,
                                             .keepBoth = true};
        lumaro::MoveRecord entry;
        entry.id = lumaro::Uuid::random();
        entry.from = request.source;
        const lumaro::Mover::Context context{
            .journal = &journal, .progress = &progress, .hooks = hooks, .record = entry};
        if (stopAt == "renamed") {
            lumaro::Mover::Batch batch;
            (void)lumaro::Mover::move(request, context, batch);
            wait(request.source);
        } else {
            (void)lumaro::Mover::move(request, context);
        }
    } catch (const lumaro::MoveError& error) {
        std::fprintf(stderr, "%s\n", error.sentence().c_str());
        return 3;
    }
    return ::write(STDOUT_FILENO, "d", 1) == 1 ? 0 : 1;
}
