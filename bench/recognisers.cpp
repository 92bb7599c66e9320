// The recognisers behind the built-in Trash routes, each against the plain work it stands for:
// - a duplicate download of 64 MiB, recognised by name, size and samples, against reading both
//   copies in full and comparing them;
// - a scan of installed applications over 400 desktop entries and 20 AppImages, against listing
//   the folders and reading every entry whole.

#include "BenchSupport.h"
#include "LumaroCore/Rules/Duplicates.h"
#include "LumaroCore/Rules/InstalledApps.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

// Times two recognisers against simple baselines on files written once into a scratch folder. The
// first pair looks at two identical 64 MiB files, one through the duplicate check and one by
// reading both to the end. The second pair visits the same two application folders, once with the
// scanner and once with bare directory and read calls. The benchmarks share a Corpus that they
// only read, so their order does not matter.
constexpr std::int64_t kLarge = 64 * 1024 * 1024;
constexpr int kEntries = 400;
// Each AppImage is named with one capital letter, so more than 26 would run past Z.
constexpr int kAppImages = 20;

// The facts in copy are filled in by hand with just a path and a size; the other fields keep their
// defaults.
struct Corpus {
    lumaro::bench::Scratch scratch{"recognisers"};
    lumaro::FileFacts copy;
    std::string original;
    std::vector<std::string> appFolders;

    Corpus() {
        std::string bytes(static_cast<size_t>(kLarge), '\0');
        // Varies the content from block to block: byte 0 is 0, while byte 4096 is 126977 mod 251,
        // which is 222. Block starts repeat only after 251 blocks, so samples from nearby places
        // differ.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 31 + i / 4096) % 251);
        original = (scratch.path() / "Disk.iso").string();
        copy.path = (scratch.path() / "Disk (1).iso").string();
        copy.size = kLarge;
        std::ofstream(original, std::ios::binary).write(bytes.data(), kLarge);
        std::ofstream(copy.path, std::ios::binary).write(bytes.data(), kLarge);

        const auto applications = scratch.path() / "share" / "applications";
        const auto home = scratch.path() / "Applications";
        std::filesystem::create_directories(applications);
        std::filesystem::create_directories(home);
        // Two letters make the 400 names distinct: 0 gives "Example App Aa" and 399 gives "Example
        // App Jp". The translated name and the action's own Name line are there as text that is
        // not the application's plain name.
        for (int i = 0; i < kEntries; ++i) {
            std::ofstream(applications / ("org.example.App" + std::to_string(i) + ".desktop"))
                << "[Desktop Entry]\nType=Application\nName=Example App " << static_cast<char>('A' + i % 26)
                << static_cast<char>('a' + i / 26) << "\nName[de]=Beispiel\nExec=example %U\n"
                << "Icon=example\nCategories=Utility;\n\n[Desktop Action new]\nName=New Window\n";
        }
        // These are empty files, ToolA to ToolT, so only their names carry information.
        for (int i = 0; i < kAppImages; ++i)
            std::ofstream(home /
                          ("Tool" + std::string(1, static_cast<char>('A' + i)) + "-1.2.3-x86_64.AppImage"));
        appFolders = {applications.string(), home.string()};
    }
};

Corpus& corpus() {
    static Corpus c;
    return c;
}

void DuplicateOfLargeFile(benchmark::State& state) {
    const auto& c = corpus();
    for (auto _ : state)
        benchmark::DoNotOptimize(lumaro::Duplicates::original(c.copy));
}

void FullCompare(benchmark::State& state) {
    const auto& c = corpus();
    // Allocated once outside the loop, so the timing covers the reading and comparing alone.
    std::vector<char> a(1 << 20), b(1 << 20);
    for (auto _ : state) {
        const int fa = ::open(c.original.c_str(), O_RDONLY);
        const int fb = ::open(c.copy.path.c_str(), O_RDONLY);
        bool same = true;
        for (;;) {
            const ssize_t na = ::read(fa, a.data(), a.size());
            const ssize_t nb = ::read(fb, b.data(), b.size());
            // The order of the tests matters: a negative count must be caught before it is
            // converted to a size for memcmp. If neither file opens, both reads give -1 and the
            // answer is false.
            if (na != nb || na < 0 || std::memcmp(a.data(), b.data(), static_cast<size_t>(na)) != 0) {
                same = false;
                break;
            }
            // Checked after the comparison, so reaching the end of both files together leaves same
            // true. With full reads this takes 64 rounds of 1 MiB and one empty round.
            if (na == 0) break;
        }
        ::close(fa);
        ::close(fb);
        benchmark::DoNotOptimize(same);
    }
}

void ScanInstalledApps(benchmark::State& state) {
    const auto& c = corpus();
    for (auto _ : state)
        benchmark::DoNotOptimize(lumaro::InstalledApps::scanning(c.appFolders));
}

void BareListAndRead(benchmark::State& state) {
    const auto& c = corpus();
    char buffer[8192];
    for (auto _ : state) {
        for (const auto& folder : c.appFolders) {
            DIR* dir = ::opendir(folder.c_str());
            while (const dirent* entry = ::readdir(dir)) {
                const std::string path = folder + "/" + entry->d_name;
                // The listing includes "." and "..", which open as directories but fail on read,
                // so the loop below ends at once and they are closed like the rest.
                const int fd = ::open(path.c_str(), O_RDONLY);
                if (fd < 0) continue;
                while (::read(fd, buffer, sizeof buffer) > 0) {
                }
                ::close(fd);
            }
            ::closedir(dir);
        }
    }
}

BENCHMARK(DuplicateOfLargeFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(FullCompare)->Unit(benchmark::kMicrosecond);
BENCHMARK(ScanInstalledApps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareListAndRead)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return lumaro::bench::runWithRatios(
        argc, argv, {{"DuplicateOfLargeFile", "FullCompare"}, {"ScanInstalledApps", "BareListAndRead"}});
}
