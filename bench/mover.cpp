// The mover against the system's own tools, on the same files in the same run:
// - a 1 GiB file moved to another device (/dev/shm) by the mover, against `cp` of the same file to
//   the same place (the mover also flushes, checks and deletes; its source is kept by a second link,
//   set up outside the timing, and both read it from the page cache);
// - 10,000 files moved within one volume by the mover, one call per file, against one `mv` process
//   moving the same 10,000 files: the per-file cost of each, without 10,000 process starts for mv.
//   The mover's calls share one batch, so the folder is opened once.
// - the same moves as the app makes them, at 1,000 and 10,000 files: each carries its history entry,
//   listed in the crash journal, all in one batch, against `mv` of the same files. The app's state
//   save every `InflightJournal::finishedPerSave` moves is stood in for by telling the journal so
//   (the state file's own write is not counted).

#include "LumaroCore/Moving/Mover.h"

#include "BenchSupport.h"
#include "LumaroCore/Common/Date.h"
#include "LumaroCore/Moving/MoverBatch.h"
#include "LumaroCore/Records/MoveRecord.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kBigSize = std::int64_t{1} << 30;
constexpr int kManyFiles = 10'000;

// Runs a program with `args` and answers whether it ended well.
bool run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A scratch folder on another device than the current one.
class OtherDevice {
public:
    OtherDevice() {
        std::string pattern = "/dev/shm/lumaro-bench-XXXXXX";
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~OtherDevice() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    OtherDevice(const OtherDevice&) = delete;
    OtherDevice& operator=(const OtherDevice&) = delete;
    [[nodiscard]] const std::string& path() const { return path_; }

private:
    std::string path_;
};

struct BigFile {
    lumaro::bench::Scratch scratch{"mover-big"};
    OtherDevice other;
    std::string source = (scratch.path() / "Holiday.mov").string();
    std::string kept = (scratch.path() / "kept.mov").string();
    lumaro::InflightJournal journal{(scratch.path() / "data/inflight.json").string()};
    bool ready = false;

    BigFile() {
        if (other.path().empty()) return;
        struct stat a {
        }, b{};
        if (::stat(scratch.path().c_str(), &a) != 0 || ::stat(other.path().c_str(), &b) != 0 ||
            a.st_dev == b.st_dev)
            return;
        std::vector<char> block(1 << 20);
        std::mt19937_64 random(1);
        for (auto& c : block)
            c = static_cast<char>(random());
        const int fd = ::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        for (std::int64_t written = 0; written < kBigSize;
             written += static_cast<std::int64_t>(block.size())) {
            block[0] = static_cast<char>(written >> 20); // no two blocks alike
            if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) return;
        }
        ::close(fd);
        ready = true;
    }
};

BigFile& bigFile() {
    static BigFile f;
    return f;
}

void MoverToOtherDevice(benchmark::State& state) {
    auto& f = bigFile();
    if (!f.ready) {
        state.SkipWithError("needs /dev/shm on another device than the scratch folder, and 1 GiB in each");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        ::link(f.source.c_str(), f.kept.c_str()); // the mover deletes its source; this link keeps the data
        lumaro::MoveProgress progress;
        state.ResumeTiming();
        const std::string placed =
            lumaro::Mover::move({.source = f.source,
                                 .folder = f.other.path(),
                                 .name = std::nullopt,
                                 .base = std::nullopt,
                                 .keepBoth = true},
                                {.journal = &f.journal, .progress = &progress, .hooks = {}})
                .path;
        state.PauseTiming();
        if (progress.copied() != kBigSize) state.SkipWithError("the move did not copy everything");
        ::unlink(placed.c_str());
        ::rename(f.kept.c_str(), f.source.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kBigSize);
}

void CpToOtherDevice(benchmark::State& state) {
    auto& f = bigFile();
    if (!f.ready) {
        state.SkipWithError("needs /dev/shm on another device than the scratch folder, and 1 GiB in each");
        return;
    }
    const std::string target = f.other.path() + "/Holiday.mov";
    for (auto _ : state) {
        if (!run({"cp", f.source, target})) state.SkipWithError("cp failed");
        state.PauseTiming();
        ::unlink(target.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kBigSize);
}

struct ManyFiles {
    lumaro::bench::Scratch scratch{"mover-many"};
    std::string folders[2] = {(scratch.path() / "a").string(), (scratch.path() / "b").string()};
    std::vector<std::string> names;
    int side = 0; // where the files are now

    ManyFiles() {
        fs::create_directories(folders[0]);
        fs::create_directories(folders[1]);
        for (int i = 0; i < kManyFiles; ++i) {
            names.push_back("Scan " + std::to_string(i) + ".pdf");
            const int fd =
                ::open((folders[0] + "/" + names.back()).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            (void)!::write(fd, "%PDF-1.7\n", 9);
            ::close(fd);
        }
    }
};

ManyFiles& manyFiles() {
    static ManyFiles f;
    return f;
}

void MoverWithinVolume(benchmark::State& state) {
    auto& f = manyFiles();
    lumaro::InflightJournal journal{(f.scratch.path() / "data/inflight.json").string()};
    for (auto _ : state) {
        const std::string& from = f.folders[f.side];
        const std::string& to = f.folders[1 - f.side];
        lumaro::Mover::Batch batch;
        for (const std::string& name : f.names)
            (void)lumaro::Mover::move({.source = from + "/" + name,
                                       .folder = to,
                                       .name = std::nullopt,
                                       .base = std::nullopt,
                                       .keepBoth = true},
                                      {.journal = &journal, .progress = nullptr, .hooks = {}}, batch);
        f.side = 1 - f.side;
    }
    state.SetItemsProcessed(state.iterations() * kManyFiles);
}

void MoverWithHistoryWithinVolume(benchmark::State& state) {
    auto& f = manyFiles();
    const auto count = static_cast<std::size_t>(state.range(0));
    lumaro::InflightJournal journal{(f.scratch.path() / "data/history.json").string()};
    std::vector<lumaro::MoveRecord> saved;
    for (auto _ : state) {
        const std::string& from = f.folders[f.side];
        const std::string& to = f.folders[1 - f.side];
        {
            lumaro::Mover::Batch batch;
            for (std::size_t i = 0; i < count; ++i) {
                lumaro::MoveRecord entry;
                entry.id = lumaro::Uuid::random();
                entry.from = from + "/" + f.names[i];
                entry.gate = "Documents";
                entry.pathLabel = "Documents";
                entry.at = lumaro::now();
                (void)lumaro::Mover::move(
                    {.source = entry.from,
                     .folder = to,
                     .name = std::nullopt,
                     .base = std::nullopt,
                     .keepBoth = true},
                    {.journal = &journal, .progress = nullptr, .hooks = {}, .record = entry}, batch);
                saved.push_back(entry);
                if (saved.size() % lumaro::InflightJournal::finishedPerSave == 0) journal.saved(saved);
            }
        }
        state.PauseTiming();
        journal.saved(saved);
        saved.clear();
        f.side = 1 - f.side;
        // The files not moved join the others.
        for (std::size_t i = count; i < f.names.size(); ++i)
            ::rename((from + "/" + f.names[i]).c_str(), (to + "/" + f.names[i]).c_str());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// `mv` of the first so many files.
void MvFilesWithinVolume(benchmark::State& state) {
    auto& f = manyFiles();
    const auto count = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> args{"mv", "-t", f.folders[1 - f.side]};
        for (std::size_t i = 0; i < count; ++i)
            args.push_back(f.folders[f.side] + "/" + f.names[i]);
        state.ResumeTiming();
        if (!run(std::move(args))) state.SkipWithError("mv failed");
        state.PauseTiming();
        for (std::size_t i = count; i < f.names.size(); ++i)
            ::rename((f.folders[f.side] + "/" + f.names[i]).c_str(),
                     (f.folders[1 - f.side] + "/" + f.names[i]).c_str());
        f.side = 1 - f.side;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void MvWithinVolume(benchmark::State& state) {
    auto& f = manyFiles();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> args{"mv", "-t", f.folders[1 - f.side]};
        for (const std::string& name : f.names)
            args.push_back(f.folders[f.side] + "/" + name);
        state.ResumeTiming();
        if (!run(std::move(args))) state.SkipWithError("mv failed");
        f.side = 1 - f.side;
    }
    state.SetItemsProcessed(state.iterations() * kManyFiles);
}

} // namespace

BENCHMARK(MoverToOtherDevice)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(CpToOtherDevice)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(MoverWithinVolume)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
BENCHMARK(MvWithinVolume)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
// The moves as the app makes them and their reference, at the same sizes: their ratios pair them.
void sideBySideSizes(benchmark::internal::Benchmark* b) {
    b->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
}
BENCHMARK(MoverWithHistoryWithinVolume)->Apply(sideBySideSizes);
BENCHMARK(MvFilesWithinVolume)->Apply(sideBySideSizes);

int main(int argc, char** argv) {
    return lumaro::bench::runWithRatios(
        argc, argv,
        {{"MoverToOtherDevice", "CpToOtherDevice"},
         {"MoverWithinVolume", "MvWithinVolume"},
         {"MoverWithHistoryWithinVolume/1000/", "MvFilesWithinVolume/1000/"},
         {"MoverWithHistoryWithinVolume/10000/", "MvFilesWithinVolume/10000/"}});
}
