#pragma once

// Shared pieces of the benchmark programs: a scratch folder below the current directory, sample
// routes, a plain read to measure against, and a reporter that prints the ratio of two benchmarks
// measured in the same run.

#include "LumaroCore/Records/Route.h"
#include "LumaroCore/Rules/InstalledApps.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace lumaro::bench {

// A fresh folder for generated files: $LUMARO_BENCH_TMP or ./bench-tmp, removed at the end.
class Scratch {
public:
    explicit Scratch(const std::string& name) {
        const char* root = std::getenv("LUMARO_BENCH_TMP");
        path_ = std::filesystem::absolute(root && *root ? root : "bench-tmp") / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// `count` learned routes by extension, each to its own folder below `home`/Documents/Sorted.
inline std::vector<Route> sampleRoutes(const std::string& home, int count) {
    std::vector<Route> routes;
    for (int i = 0; i < count; ++i) {
        routes.push_back({.id = Uuid::random(),
                          .matcher = Matcher::ext("ext" + std::to_string(i)),
                          .target = Target::folder(home + "/Documents/Sorted/Folder " + std::to_string(i)),
                          .mode = i % 3 == 0 ? RouteMode::automatic : RouteMode::ask,
                          .uses = i,
                          .corrections = i % 2,
                          .createdAt = now(),
                          .lastUsedAt = now(),
                          .builtIn = false});
    }
    return routes;
}

// `count` installed applications ("ToolAa", "ToolBa", ...), as a desktop has a few hundred.
inline InstalledApps sampleApps(int count) {
    std::map<std::string, std::string> apps;
    for (int i = 0; i < count; ++i) {
        const std::string name = "Tool" + std::string(1, static_cast<char>('A' + i % 26)) +
                                 std::string(1, static_cast<char>('a' + i / 26));
        apps[InstalledApps::normalise(name)] = name;
    }
    return InstalledApps(std::move(apps));
}

// Reads the file at `path` into `buffer` with plain system calls, until its end or until `buffer` is
// full, and answers how many bytes came.
inline size_t plainRead(const std::string& path, std::string& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    size_t done = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data() + done, buffer.size() - done)) > 0;)
        done += static_cast<size_t>(n);
    ::close(fd);
    return done;
}

// Prints the normal console table, then "ratio <a> / <b> = x.xx" for each requested pair,
// using CPU-independent real time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs)
        : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.iterations > 0)
                seconds_[run.benchmark_name()] = run.real_accumulated_time / run.iterations;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [a, b] : pairs_) {
            const auto ia = find(a), ib = find(b);
            if (ia < 0 || ib <= 0) continue;
            std::cout << "ratio " << a << " / " << b << " = " << std::fixed << std::setprecision(2) << ia / ib
                      << "\n";
        }
    }

private:
    double find(const std::string& prefix) const {
        for (const auto& [name, secs] : seconds_) {
            if (name.rfind(prefix, 0) == 0) return secs;
        }
        return -1;
    }
    std::vector<std::pair<std::string, std::string>> pairs_;
    std::map<std::string, double> seconds_;
};

inline int runWithRatios(int argc, char** argv, std::vector<std::pair<std::string, std::string>> pairs) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace lumaro::bench
