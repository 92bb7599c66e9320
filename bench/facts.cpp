// Reading the facts of 10,000 files in one folder, against the bare system calls that reading needs:
// one lstat and the same extended-attribute reads per file.

#include "BenchSupport.h"
#include "LumaroCore/Facts/FileFacts.h"
#include "LumaroCore/Facts/Xattr.h"

#include <array>
#include <fstream>
#include <iomanip>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

constexpr int kFiles = 10'000;

struct Corpus {
    lumaro::bench::Scratch scratch{"facts"};
    std::vector<std::string> paths;

    Corpus() {
        static const char* names[] = {
            "report %d.pdf", "IMG_%d.JPG",        "setup-%d.deb", "Screenshot 2026-01-%d.png",
            "song %d.mp3",   "archive-%d.tar.gz", "notes-%d.txt", "clip %d.mp4"};
        paths.reserve(kFiles);
        for (int i = 0; i < kFiles; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, names[i % 8], i);
            const std::string path = (scratch.path() / name).string();
            // The temporary stream is closed at the end of this statement, so the file exists
            // under its path before the attributes are set on it.
            std::ofstream(path) << "x";
            // A quarter of the files, 2,500, carry both download attributes. As 4 divides 8, they
            // are always the "report" and "song" names.
            if (i % 4 == 0) {
                const std::string url = "https://downloads.example.com/files/" + std::to_string(i);
                const std::string page = "https://www.example.com/page";
                ::setxattr(path.c_str(), lumaro::Xattr::originURL, url.data(), url.size(), 0);
                ::setxattr(path.c_str(), lumaro::Xattr::referrerURL, page.data(), page.size(), 0);
            }
            paths.push_back(path);
        }
    }
};

// Built on the first call, which both benchmarks make before their loops, so creating the files is
// not timed and both read the same ones.
Corpus& corpus() {
    static Corpus c;
    return c;
}

void FactsRead(benchmark::State& state) {
    const auto& paths = corpus().paths;
    const auto now = lumaro::now();
    for (auto _ : state) {
        for (const auto& p : paths)
            benchmark::DoNotOptimize(lumaro::FileFacts::read(p, now));
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}

void BareLstatXattr(benchmark::State& state) {
    const auto& paths = corpus().paths;
    // One buffer is reused for every read and its contents are never looked at; only the return
    // values matter.
    std::array<char, 1024> buffer{};
    for (auto _ : state) {
        for (const auto& p : paths) {
            struct stat st {};
            benchmark::DoNotOptimize(::lstat(p.c_str(), &st));
            const ssize_t origin =
                ::getxattr(p.c_str(), lumaro::Xattr::originURL, buffer.data(), buffer.size());
            const ssize_t page =
                ::getxattr(p.c_str(), lumaro::Xattr::referrerURL, buffer.data(), buffer.size());
            // The list attribute is read only when both others are missing. A file with origin and
            // page, such as i = 0, costs one lstat and three attribute reads; one without, such as
            // i = 1, costs one lstat and four.
            if (origin < 0 && page < 0) {
                benchmark::DoNotOptimize(
                    ::getxattr(p.c_str(), lumaro::Xattr::whereFromsList, buffer.data(), buffer.size()));
            }
            benchmark::DoNotOptimize(
                ::getxattr(p.c_str(), lumaro::Xattr::screenCapture, buffer.data(), buffer.size()));
        }
    }
    // Each iteration goes through the whole folder, so the item count is files, and the reported
    // rate is per file, not per pass.
    state.SetItemsProcessed(state.iterations() * kFiles);
}

BENCHMARK(FactsRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BareLstatXattr)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return lumaro::bench::runWithRatios(argc, argv, {{"FactsRead", "BareLstatXattr"}});
}
