// Saves numbered states into a data folder as fast as it can, until it is killed. After each write has
// returned it reports the state's number on standard output (8 bytes), so the killer knows which
// states reached the disk.

#include "Helpers/NumberedStates.h"
#include "LumaroCore/Records/Store.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string folder = argv[1];
    std::uint64_t number = std::strtoull(argv[2], nullptr, 10);
    lumaro::Store store(folder, std::chrono::hours(1));
    // A write that fails would otherwise be reported as done.
    store.onWriteFailure([](int) { std::_Exit(3); });
    for (;; ++number) {
        store.save(lumaro::test::numberedState(number));
        store.flush();
        if (::write(STDOUT_FILENO, &number, sizeof number) != sizeof number) return 1;
    }
}
