// Drops new files into a folder for bench/app.sh and says when each was written: its file number (as
// Lumaro numbers files) and the monotonic time, in milliseconds, just after it was closed (the clock Qt's
// "%{time boot}" reads).
//   app_files <folder> <count> <every-ms> <extension>...
// File i is named "bench-<i>.<extension i modulo their number>", holds 4 KiB, is written in one go,
// and the next one follows <every-ms> later (0: at once).
#include "Platform/System/FileStat.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

double monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s <folder> <count> <every-ms> <extension>...\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const long count = std::atol(argv[2]);
    const auto every = std::chrono::duration<double, std::milli>(std::atof(argv[3]));
    const std::vector<std::string> extensions(argv + 4, argv + argc);
    const std::string content(4096, 'b');
    std::vector<std::pair<unsigned long long, double>> written;
    written.reserve(static_cast<std::size_t>(count));
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) {
        std::this_thread::sleep_until(start +
                                      std::chrono::duration_cast<std::chrono::nanoseconds>(every * i));
        const std::string path = folder + "/bench-" + std::to_string(i) + "." +
                                 extensions[static_cast<std::size_t>(i) % extensions.size()];
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
            std::perror(path.c_str());
            return 1;
        }
        ::close(fd);
        const double at = monotonicMs();
        const auto stat = lumaro::sys::statPath(path, false);
        written.emplace_back(stat ? static_cast<unsigned long long>(stat->fileID) : 0ull, at);
    }
    // Printed at the end, so writing to a slow pipe cannot space the files out.
    for (const auto& [inode, at] : written)
        std::printf("%llu %.1f\n", inode, at);
    return 0;
}
