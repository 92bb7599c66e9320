// libFuzzer target for the routes-file reader; built and run by bench/fuzz-routes.sh, not by CMake.
// Besides crashes, leaks and undefined behaviour it stops on any route the reader lets through that
// the import must never accept, and on accepted routes that do not survive export and import again.

#include "LumaroCore/Rules/Destinations.h"
#include "LumaroCore/Records/LumaroSettings.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Records/RouteTransfer.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace lumaro;

namespace {

// Both globals are set once in LLVMFuzzerInitialize and only read afterwards, so every input is
// judged against the same home and watched folders.
std::string gHome;
std::vector<std::string> gWatched;

// Aborting is what makes libFuzzer treat the input as a failure and keep it.
[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "routes fuzz: %s: %s\n", what, detail.c_str());
    std::abort();
}

// Every piece between slashes must be a real name: "a/b" passes, while "/a", "a//b" and "a/" fail
// on an empty piece and "a/../b" on its "..".
bool plainRelative(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('/', start);
        const std::string piece = path.substr(start, end == std::string::npos ? end : end - start);
        if (piece.empty() || piece == "." || piece == "..") return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// A Trash target returns early because it has no path to check. The other kinds leave their
// folder, or the parent folder of a series, in one variable for the shared checks at the end.
void checkAccepted(const Route& route) {
    if (route.uses < 0 || route.corrections < 0) fail("negative counter", route.matchLabel());
    if (route.mode == RouteMode::automatic && route.target.isTrash()) fail("automatic Trash route", "");
    std::string folder;
    switch (route.target.which()) {
    case Target::Case::trash:
        return;
    case Target::Case::folder:
    case Target::Case::monthly:
        folder = route.target.path();
        break;
    case Target::Case::sequence: {
        const auto& series = route.target.series();
        for (const std::string* name : {&series.prefix, &series.suffix}) {
            // The length 3 is given so that the NUL counts as one of the characters searched for;
            // without it the string would end after the colon.
            if (name->find_first_of(std::string("/:\0", 3)) != std::string::npos) fail("folder name", *name);
        }
        if (series.prefix.empty() && series.suffix.empty()) fail("nameless series", "");
        if (series.sub && !plainRelative(*series.sub)) fail("inner folder", *series.sub);
        folder = series.parent;
        break;
    }
    }
    // Emptiness is tested first, so folder[0] is read only when there is a character. PATH_MAX
    // counts the closing NUL, hence >= and not >.
    if (folder.empty() || folder[0] != '/' || folder.find('\0') != std::string::npos ||
        folder.size() >= PATH_MAX)
        fail("unusable folder", folder);
    if (Paths::canonical(folder) != folder) fail("folder not canonical", folder);
    if (const auto refusal = Destinations::problem(folder, gHome, gWatched)) fail("refused folder", folder);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* home = std::getenv("LUMARO_HOME");
    if (!home || home[0] != '/') {
        std::fprintf(stderr, "routes fuzz: set LUMARO_HOME to a scratch folder\n");
        std::exit(2);
    }
    gHome = Paths::canonical(home);
    // The order matters, since mkdir makes one level at a time: "Documents" has to come before
    // "Documents/Invoices". Results are ignored, so a home left from an earlier run can be used
    // again.
    for (const char* folder :
         {"Downloads", "Desktop", "Documents", "Documents/Invoices", ".config", "Videos"})
        ::mkdir(Paths::appending(gHome, folder).c_str(), 0700);
    // Links that lead out of the home, onto a watched folder and round in a loop.
    (void)::symlink("/etc", Paths::appending(gHome, "etc-link").c_str());
    (void)::symlink(Paths::appending(gHome, "Downloads").c_str(), Paths::appending(gHome, "dl-link").c_str());
    (void)::symlink("loop", Paths::appending(gHome, "loop").c_str());
    gWatched = {Paths::appending(gHome, "Downloads"), Paths::appending(gHome, "Desktop")};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    RouteTransfer::Incoming incoming;
    // A ReadError is the normal answer to a malformed file and ends the input quietly. Any other
    // exception is not caught here and stops the run.
    try {
        incoming = RouteTransfer::read(bytes, gHome, gWatched);
    } catch (const RouteTransfer::ReadError&) {
        return 0;
    }
    for (const Route& route : incoming.routes)
        checkAccepted(route);

    // What was accepted is already local and checked: it must come back unchanged.
    const std::string exported = RouteTransfer::exportRoutes(incoming.routes, gHome, now());
    // Outside the try on purpose: the reader's own export must be readable, so a ReadError here
    // goes uncaught and stops the run.
    const auto again = RouteTransfer::read(exported, gHome, gWatched);
    if (!again.skipped.empty()) fail("exported route refused", again.skipped.front().reason);
    if (again.routes != incoming.routes) fail("round trip changed a route", exported);

    // A new list for each input, so no merge depends on the inputs before it.
    std::vector<Route> list = Route::builtIns(LumaroSettings{});
    const size_t before = list.size();
    const auto counts = RouteTransfer::merge(incoming.routes, list);
    // Each incoming route must count once, as added or as updated, and only added ones lengthen
    // the list: three routes with one added and two updated leave it one longer.
    if (counts.added + counts.updated != static_cast<std::int64_t>(incoming.routes.size()) ||
        list.size() != before + static_cast<size_t>(counts.added)) {
        fail("merge counts", std::to_string(counts.added) + " " + std::to_string(counts.updated));
    }
    return 0;
}
