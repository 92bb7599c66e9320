// Planning 10,000 downloads of mixed kinds against 200 routes, against reading the same files' facts
// in the same run. Both loop over all the files, so their ratio is the ratio of cost per file.
//
// The downloads folder holds documents, images, music, videos, archives (some already unpacked),
// installers (some of installed applications), screenshots, files without an extension, duplicate
// copies and files from a few dozen sites. The routes are the four built-ins, numbered series, and
// site, extension and kind routes, some of whose folders exist.

#include "BenchSupport.h"
#include "LumaroCore/Facts/FileFacts.h"
#include "LumaroCore/Records/LumaroSettings.h"
#include "LumaroCore/Planning/Planner.h"
#include "LumaroCore/Rules/Series.h"
#include "LumaroCore/Facts/Xattr.h"

#include <array>
#include <fstream>
#include <map>
#include <sys/xattr.h>

namespace {

// Builds a downloads folder of 10,000 small files on disk once, then times two passes over it.
// ReadFacts reads the facts of the files from disk. Plan takes the facts gathered while the corpus
// was built and asks the planner for a proposal, so reading is not part of its time. Both share
// one Corpus, made on first use before a timed loop starts and left unchanged afterwards. main
// hands the two benchmark names to the shared runner, which compares Plan with ReadFacts.
constexpr int kFiles = 10'000;
constexpr int kRoutes = 200;
// Files name ten more sites than this, so sites 40 to 49 turn up in the folder without a host
// route.
constexpr int kSites = 40;
constexpr int kSeries = 8;

const std::vector<std::string> kExtensions{"pdf", "docx", "xlsx", "pptx", "txt", "md",   "csv",  "odt",
                                           "ods", "epub", "jpg",  "png",  "gif", "webp", "heic", "svg",
                                           "mp3", "m4a",  "flac", "wav",  "ogg", "mp4",  "mkv",  "mov",
                                           "avi", "webm", "zip",  "gz",   "7z",  "rar",  "xz",   "deb",
                                           "rpm", "json", "xml",  "html", "py",  "cpp",  "iso",  "torrent"};

// Makes a route with a fresh random id. The use count also picks the mode: multiples of five, zero
// included, are automatic and the rest ask, so 0 and 5 give automatic and 3 gives ask.
lumaro::Route route(lumaro::Matcher matcher, lumaro::Target target, std::int64_t uses) {
    return lumaro::Route{.id = lumaro::Uuid::random(),
                         .matcher = std::move(matcher),
                         .target = std::move(target),
                         .mode = uses % 5 == 0 ? lumaro::RouteMode::automatic : lumaro::RouteMode::ask,
                         .uses = uses,
                         .corrections = 0,
                         .createdAt = lumaro::now(),
                         .lastUsedAt = std::nullopt,
                         .builtIn = false};
}

// The file must exist already, since setxattr does not create it. The length is passed explicitly,
// so no terminating zero is stored.
void setAttribute(const std::string& path, const char* name, const std::string& value) {
    ::setxattr(path.c_str(), name, value.data(), value.size(), 0);
}

// Members are initialised in the order they are declared: home reads scratch, so scratch has to
// stay above it.
struct Corpus {
    lumaro::bench::Scratch scratch{"plan"};
    std::string home = scratch.path().string();
    std::vector<std::string> paths;
    std::vector<lumaro::FileFacts> facts;
    std::vector<lumaro::Route> routes;
    lumaro::PlannerContext ctx;

    Corpus() {
        const std::string downloads = home + "/Downloads";
        std::filesystem::create_directories(downloads);

        paths.reserve(kFiles);
        // The last digit of i chooses the sort of name, which fixes the mix: a tenth each of
        // screenshots, packages, names without an extension and zips, with the rest taken from the
        // extension list.
        for (int i = 0; i < kFiles; ++i) {
            const std::string n = std::to_string(i);
            std::string name;
            switch (i % 10) {
            case 0:
                name = "Screenshot 2026-01-02 at 10." + n + ".png";
                break;
            case 1:
                // Putting i in the version keeps names apart when the letter comes round again: 1
                // gives ToolBa-1.1.deb and 27 would give the same letter.
                name = "Tool" + std::string(1, static_cast<char>('A' + i % 26)) + "a-1." + n + ".deb";
                break;
            case 2:
                name = "notes-" + n;
                break;
            case 3:
                name = "photos-" + n + ".zip";
                break;
            default:
                // The list has 40 entries, so 24 gives "file 24.avi" and 64 gives avi again under
                // another number.
                name = "file " + n + "." + kExtensions[static_cast<size_t>(i) % kExtensions.size()];
                break;
            }
            const std::string path = downloads + "/" + name;
            // The temporary stream closes at the end of this statement, so the text is written out
            // before the attributes are set below.
            std::ofstream(path) << "contents of " << i;
            if (i % 3 == 0) {
                // A third of the numbers get a site. File 45 comes from site45.example, which has
                // no route, while file 60 comes from site10.example, which has one.
                const std::string site = "site" + std::to_string(i % (kSites + 10)) + ".example";
                setAttribute(path, lumaro::Xattr::originURL, "https://cdn." + site + "/" + n);
                setAttribute(path, lumaro::Xattr::referrerURL, "https://www." + site + "/page");
            }
            // Numbers that leave 3 here also end in 3, so they are zips. One zip in three, such as
            // photos-33.zip, gets a folder of the same name beside it, as if unpacked.
            if (i % 30 == 3) {
                const std::string folder = downloads + "/photos-" + n;
                std::filesystem::create_directories(folder);
                std::ofstream(folder + "/one.jpg") << "x";
            }
            paths.push_back(path);
            // Every fiftieth file is a second copy of its neighbour.
            if (i % 50 == 4) {
                // The copy has the same text and a browser-like name: "file 4.txt" is joined by
                // "file 4 (1).txt". It gets no site attributes.
                const std::string copy = downloads + "/" + std::filesystem::path(name).stem().string() +
                                         " (1)" + std::filesystem::path(name).extension().string();
                std::ofstream(copy) << "contents of " << i;
                paths.push_back(copy);
                // The copy takes the place of the next number, so the total stays at kFiles: 4
                // yields two paths and 5 is skipped.
                ++i;
            }
        }

        routes = lumaro::Route::builtIns(lumaro::LumaroSettings::defaults(home));
        for (int s = 0; s < kSeries; ++s) {
            const std::string parent = home + "/Shows/Show " + std::to_string(s);
            // Show 0 gets episodes 01 to 03 and Show 7 gets 01 to 10. The zero is added only below
            // ten, which keeps the numbers two digits wide.
            for (int e = 1; e <= 3 + s; ++e)
                std::filesystem::create_directories(parent + "/Episode " + (e < 10 ? "0" : "") +
                                                    std::to_string(e));
            // Videos and music go to their series; the image series has lost its folder, and the later
            // routes of each kind are never consulted.
            constexpr std::array<lumaro::FileKind::Value, 3> kinds{
                lumaro::FileKind::video, lumaro::FileKind::audio, lumaro::FileKind::image};
            const auto kind = kinds[static_cast<size_t>(s) % kinds.size()];
            // For s of 2 the parent gains "-gone", a folder that is not created, although the
            // episodes above were made under the plain name.
            routes.push_back(route(lumaro::Matcher::sequence(kind),
                                   lumaro::Target::sequence({.parent = s == 2 ? parent + "-gone" : parent,
                                                             .prefix = "Episode ",
                                                             .suffix = "",
                                                             .sub = std::nullopt}),
                                   s));
        }
        for (int s = 0; s < kSites; ++s) {
            const std::string folder = home + "/Sites/" + std::to_string(s);
            // Odd sites have their folder on disk and even ones do not, so both cases occur among
            // the host routes.
            if (s % 2) std::filesystem::create_directories(folder);
            routes.push_back(route(lumaro::Matcher::host("site" + std::to_string(s) + ".example"),
                                   lumaro::Target::folder(folder), s));
        }
        for (const auto kind : lumaro::FileKind::allCases)
            routes.push_back(route(lumaro::Matcher::kind(kind), lumaro::Target::monthly(home + "/Kinds"), 3));
        // Fills whatever room is left up to kRoutes, so adding routes above shortens this part and
        // the total holds. The first 40 rounds use real extensions, then come X40, X41 and so on.
        for (int r = 0; routes.size() < kRoutes; ++r) {
            const std::string& ext = kExtensions[static_cast<size_t>(r) % kExtensions.size()];
            // Rarely used extensions spelled in capitals, which never match, pad the list.
            const std::string text = r < static_cast<int>(kExtensions.size()) ? ext : "X" + std::to_string(r);
            const std::string folder = home + "/Documents/" + text;
            // Two folders in three exist: the one for pdf, at r of 0, is missing, while those for
            // docx and xlsx are made.
            if (r % 3) std::filesystem::create_directories(folder);
            routes.push_back(route(lumaro::Matcher::ext(text), lumaro::Target::folder(folder), r));
        }

        // The reservation's key uses the parent, prefix and empty suffix of the Show 1 route. Its
        // number, 4, equals the last episode made there, 3 + 1.
        ctx = lumaro::PlannerContext{
            .home = home,
            .installedApps = lumaro::bench::sampleApps(150),
            .now = lumaro::now(),
            .reservations = {{lumaro::Series::key(home + "/Shows/Show 1", "Episode ", ""), 4}},
            .frontmostAppName = "Firefox",
            .renameScreenshots = true};

        // One time is used for the whole folder, so the facts do not depend on how long the
        // reading takes. A file whose facts cannot be read is left out, so facts may be shorter
        // than paths.
        const auto now = lumaro::now();
        for (const auto& path : paths) {
            if (auto read = lumaro::FileFacts::read(path, now)) facts.push_back(std::move(*read));
        }
    }
};

// Built on the first call and kept until the program ends. The benchmarks call it before their
// loops, which keeps the building out of the measured time.
Corpus& corpus() {
    static Corpus c;
    return c;
}

void ReadFacts(benchmark::State& state) {
    const auto& c = corpus();
    const auto now = lumaro::now();
    for (auto _ : state) {
        for (const auto& path : c.paths)
            benchmark::DoNotOptimize(lumaro::FileFacts::read(path, now));
    }
    // The rate counts files across all iterations, and inverting it gives seconds per file: 10,000
    // files in 20 ms shows as 2 microseconds.
    state.counters["per_file"] =
        benchmark::Counter(static_cast<double>(c.paths.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Plan(benchmark::State& state) {
    const auto& c = corpus();
    size_t proposed = 0;
    for (auto _ : state) {
        // Starting again from zero makes the counter report one pass, however many iterations the
        // library chooses.
        proposed = 0;
        for (const auto& facts : c.facts) {
            const auto proposal = lumaro::Planner::propose(facts, c.routes, c.ctx);
            proposed += proposal.has_value();
            benchmark::DoNotOptimize(proposal);
        }
    }
    // Divides by the facts actually planned, not by kFiles, so files left out while building do
    // not make planning look cheaper.
    state.counters["per_file"] =
        benchmark::Counter(static_cast<double>(c.facts.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["proposed"] = static_cast<double>(proposed);
    state.counters["routes"] = static_cast<double>(c.routes.size());
}

// Without UseRealTime, the per-file rates are worked out from CPU time.
BENCHMARK(ReadFacts)->Unit(benchmark::kMillisecond);
BENCHMARK(Plan)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return lumaro::bench::runWithRatios(argc, argv, {{"Plan", "ReadFacts"}});
}
