// Importing a routes file of 200 routes (every route checked against the disk and the destination
// rules), against reading and parsing the same bytes as plain JSON.

#include "BenchSupport.h"
#include "LumaroCore/Common/Json.h"
#include "LumaroCore/Records/RouteTransfer.h"
#include "LumaroCore/Records/Store.h"

namespace {

// Exports 200 sample routes to a file once, then times two ways of taking that file in.
// ImportRoutes goes through RouteTransfer with the home folder and two watched folders, while
// PlainParse reads the bytes into a ready buffer and parses them as JSON. Both open the same file
// on every iteration and report throughput from the same byte count. The fixture aborts if the
// file cannot be written, since nothing could be measured without it.
struct Fixture {
    lumaro::bench::Scratch scratch{"routes"};
    std::string home = (scratch.path() / "home").string();
    std::string file = (scratch.path() / "Routes.json").string();
    std::string bytes;

    Fixture() {
        using namespace lumaro;
        std::filesystem::create_directories(home + "/Documents/Sorted");
        bytes = RouteTransfer::exportRoutes(bench::sampleRoutes(home, 200), home, now());
        if (!Store::writePrivately(bytes, file)) std::abort();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void ImportRoutes(benchmark::State& state) {
    auto& f = fixture();
    const std::vector<std::string> watched{f.home + "/Downloads", f.home + "/Desktop"};
    for (auto _ : state) {
        const auto incoming = lumaro::RouteTransfer::readContentsOf(f.file, f.home, watched);
        // An import that dropped routes would do less work and look faster, so a count other than
        // 200 marks the run as failed.
        if (incoming.routes.size() != 200) state.SkipWithError("routes were skipped");
        benchmark::DoNotOptimize(incoming);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.bytes.size()));
}

void PlainParse(benchmark::State& state) {
    auto& f = fixture();
    std::string buffer(f.bytes.size(), '\0');
    for (auto _ : state) {
        lumaro::bench::plainRead(f.file, buffer);
        benchmark::DoNotOptimize(lumaro::Json::parse(buffer));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.bytes.size()));
}

} // namespace

BENCHMARK(ImportRoutes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainParse)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    return lumaro::bench::runWithRatios(argc, argv, {{"ImportRoutes", "PlainParse"}});
}
