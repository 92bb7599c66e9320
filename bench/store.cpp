// Saving and loading a full state (2,000 history entries, 200 routes) through the store, against
// writing and reading the same bytes with a plain write + fsync + rename and a plain read.

#include "LumaroCore/Records/Store.h"

#include "BenchSupport.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// Builds one large state in memory and times saving and loading it through the store, next to
// plain file calls moving the same encoded bytes. The fixture is shared and its state stays
// unchanged, so repeated saves write equal content. The store and the plain calls use separate
// paths in one scratch folder. StoreLoad saves its own file first, but PlainRead depends on the
// file PlainWrite leaves, so PlainWrite has to run before it.
lumaro::LumaroState fullState() {
    using namespace lumaro;
    LumaroState state = LumaroState::fresh("/home/ada");
    for (Route& route : bench::sampleRoutes("/home/ada", 200))
        state.routes.push_back(std::move(route));
    for (int i = 0; i < static_cast<int>(LumaroState::historyLimit); ++i) {
        MoveRecord record;
        record.id = Uuid::random();
        record.name = "Invoice 2026-" + std::to_string(i) + ".pdf";
        record.from = "/home/ada/Downloads/" + record.name;
        record.to = "/home/ada/Documents/Finance/" + record.name;
        record.at = now();
        record.gate = "Finance";
        record.pathLabel = "Documents › Finance";
        // The index wraps at 200, so 2,000 entries refer to the first 200 routes ten times each.
        record.routeID = state.routes[static_cast<size_t>(i % 200)].id;
        record.kind = FileKind::document;
        if (i % 10 == 0) record.text = "Total due 1,234.56 EUR by the end of the month";
        record.fileID = 1'000'000u + static_cast<std::uint64_t>(i);
        record.device = 2049;
        state.history.push_back(record);
    }
    // The numbers run from 0 to 388,031 in steps of 7919, below the file ids used in the history.
    for (std::uint64_t i = 0; i < 50; ++i)
        state.held.insert(i * 7919);
    state.welcomed = true;
    return state;
}

// The order of the members matters: bytes is encoded from state, and the paths need scratch, so
// both must be declared first.
struct Fixture {
    lumaro::bench::Scratch scratch{"store"};
    lumaro::LumaroState state = fullState();
    std::string bytes = state.encoded();
    lumaro::Store store{(scratch.path() / "Lumaro").string(), std::chrono::hours(1)};
    std::string plainPath = (scratch.path() / "plain.json").string();
    std::string plainTemporary = (scratch.path() / ".plain.json.tmp").string();
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void StoreSave(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        f.store.save(f.state);
        // Called inside the loop so that its cost is timed with the save.
        f.store.flush();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.bytes.size()));
}

void PlainWrite(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        const int fd = ::open(f.plainTemporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        size_t done = 0;
        // One write may take only part of the data, so the loop goes on from where the last one
        // stopped.
        while (done < f.bytes.size()) {
            const ssize_t n = ::write(fd, f.bytes.data() + done, f.bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::fsync(fd);
        ::close(fd);
        ::rename(f.plainTemporary.c_str(), f.plainPath.c_str());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.bytes.size()));
}

void StoreLoad(benchmark::State& state) {
    auto& f = fixture();
    // Puts the state on disk before timing starts, so this benchmark can also run alone.
    f.store.save(f.state);
    f.store.flush();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.store.load("/home/ada"));
    // Checked once after the loop, outside the measured time, so that a load which fell back to
    // something else is not reported as a normal result.
    if (f.store.recoveredFrom() || f.store.protectsExisting()) state.SkipWithError("the state did not load");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.bytes.size()));
}

void PlainRead(benchmark::State& state) {
    auto& f = fixture();
    std::string buffer(f.bytes.size() + 1, '\0');
    for (auto _ : state)
        benchmark::DoNotOptimize(lumaro::bench::plainRead(f.plainPath, buffer));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.bytes.size()));
}

} // namespace

// Real time is used because waiting for the disk in fsync barely shows in CPU time.
BENCHMARK(StoreSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StoreLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    return lumaro::bench::runWithRatios(argc, argv,
                                        {{"StoreSave", "PlainWrite"}, {"StoreLoad", "PlainRead"}});
}
