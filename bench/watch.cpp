// Watching a home folder of 20,020 folders: how long until every folder has its watch and how many
// watches that takes, against `inotifywait -r` on the same tree (the same events: created, moved in,
// moved out). Then the delay from a new file in a watched folder to the watcher's handler, over 200
// files: each after a quiet spell (delivered at once), and at a steady pace of one every 25 ms
// (delivered in batches); beside it the delay until `inotifywait -m` prints the event.

#include "BenchSupport.h"
#include "LumaroCore/Watching/Watcher.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Times a folder watcher and the inotifywait command on one shared folder tree, which is built on
// first use and cleared of test files after each delay run. The watcher runs inside this process
// and passes log lines and events through a Mailbox, on which the benchmark thread blocks.
// Inotifywait runs as a Child, and its output is read through a pipe. Each benchmark takes its own
// clock readings and hands them over as manual iteration times, so set-up, counting and clean-up
// stay out of the figures.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kTop = 20, kMiddle = 20, kLeaves = 49; // 20 + 400 + 19,600 folders
constexpr int kFiles = 200;

// The members initialise in the order written: the scratch folder must exist before its canonical
// path can be taken, and downloads is built from home.
struct Tree {
    lumaro::bench::Scratch scratch{"watch"};
    std::string home = fs::canonical(scratch.path()).string();
    std::string downloads = home + "/Downloads";
    Tree() {
        for (int t = 0; t < kTop; ++t) {
            for (int m = 0; m < kMiddle; ++m) {
                for (int l = 0; l < kLeaves; ++l) {
                    fs::create_directories(home + "/Top" + std::to_string(t) + "/Middle" + std::to_string(m) +
                                           "/Leaf" + std::to_string(l));
                }
            }
        }
        // The rename takes the whole subtree along, so Downloads holds 20 middle folders and 980
        // leaves, and the total stays at 20,020.
        fs::rename(home + "/Top0", downloads); // one of the twenty is the watched folder
    }
};

// The static is built on the first call only. Callers fetch it before they start a clock, which
// keeps the cost of making the folders out of the timings.
Tree& tree() {
    static Tree t;
    return t;
}

// The watches held by an inotify descriptor of process `pid`.
long watchesOf(const std::string& pid) {
    // The kernel lists one "inotify wd:" line per watch in a descriptor's fdinfo, so counting
    // those lines over all inotify descriptors gives the total.
    long watches = 0;
    for (const auto& fd : fs::directory_iterator("/proc/" + pid + "/fd")) {
        // A descriptor may close between the listing and this read. With the error code the call
        // then returns an empty path, which fails the comparison, instead of throwing.
        std::error_code ec;
        if (fs::read_symlink(fd.path(), ec).string() != "anon_inode:inotify") continue;
        std::ifstream info("/proc/" + pid + "/fdinfo/" + fd.path().filename().string());
        for (std::string line; std::getline(info, line);)
            watches += line.rfind("inotify wd:", 0) == 0;
    }
    return watches;
}

// A child process whose output (both streams) is read line by line.
class Child {
public:
    explicit Child(std::vector<std::string> args) {
        int pipes[2];
        // Close-on-exec drops both original pipe ends in the child. The copies made by dup2 lack
        // that flag, so the child keeps just its streams 1 and 2, and the pipe reaches its end
        // when they close.
        if (::pipe2(pipes, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipes[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipes[1], 2);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start " + args[0] + " (Debian package inotify-tools)");
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipes[1]);
        out_ = ::fdopen(pipes[0], "r");
    }
    // Waiting after the signal reaps the process, so it and its watches are gone before the next
    // iteration starts.
    ~Child() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        std::fclose(out_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The line keeps its newline, and one longer than 4095 characters arrives in pieces. At the
    // end of the output the result is false and the line is empty.
    bool readLine(std::string& line) {
        line.clear();
        char buffer[4096];
        if (!std::fgets(buffer, sizeof buffer, out_)) return false;
        line = buffer;
        return true;
    }
    [[nodiscard]] std::string pid() const { return std::to_string(pid_); }

private:
    pid_t pid_ = -1;
    std::FILE* out_ = nullptr;
};

// Inotifywait announces this on its error stream, which is why Child joins both streams. The loop
// also ends if the output does.
void waitUntilEstablished(Child& child) {
    std::string line;
    while (child.readLine(line) && line.find("Watches established") == std::string::npos) {
    }
}

// Waits for what the watcher's threads hand over.
template <typename T>
struct Mailbox {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<T> items;
    void push(T item) {
        std::lock_guard lock(mutex);
        items.push_back(std::move(item));
        changed.notify_all();
    }
    // The predicate runs with the mutex held, so it can read the items freely but must not call
    // push. There is no timeout: the call blocks until the predicate holds.
    template <typename P>
    void waitFor(P done) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return done(items); });
    }
};

void CrawlLumaro(benchmark::State& state) {
    auto& t = tree();
    long watches = 0;
    for (auto _ : state) {
        Mailbox<std::string> logs;
        auto scope = std::make_shared<lumaro::WatchScope>();
        scope->setWatched({t.downloads});
        // The clock starts before the watcher is constructed, so working out roots and exclusions
        // counts as part of the crawl.
        const auto begin = Clock::now();
        lumaro::Watcher watcher(
            lumaro::Watcher::roots(t.home, {t.downloads}), lumaro::Watcher::defaultExclusions(t.home), scope,
            std::nullopt, [](std::vector<lumaro::FileEvent>) {},
            [&](const std::string& line) { logs.push(line); });
        if (watcher.start()) std::abort(); // the system refused an event stream
        // Readiness is recognised by the word "watching" in a log line, so a change to that
        // wording would leave this wait blocked.
        logs.waitFor([](const auto& lines) {
            return std::any_of(lines.begin(), lines.end(),
                               [](const auto& l) { return l.find("watching") != std::string::npos; });
        });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        // Counted after the time is recorded, so scanning /proc costs nothing, and before stop,
        // while the watches are still held.
        watches = watchesOf("self");
        watcher.stop();
    }
    state.counters["watches"] = static_cast<double>(watches);
}

void CrawlInotifywait(benchmark::State& state) {
    auto& t = tree();
    long watches = 0;
    for (auto _ : state) {
        // Process start-up is included in this time, as the clock starts before the spawn.
        const auto begin = Clock::now();
        Child child(
            {"inotifywait", "-r", "-m", "-e", "create", "-e", "moved_to", "-e", "moved_from", t.home});
        waitUntilEstablished(child);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        watches = watchesOf(child.pid());
    }
    state.counters["watches"] = static_cast<double>(watches);
}

// Takes its own copy because it sorts. Delays come in seconds and there must be at least one. With
// 200 of them the median is element 100, the upper of the middle two.
void report(benchmark::State& state, std::vector<double> delays) {
    std::sort(delays.begin(), delays.end());
    state.counters["median_ms"] = delays[delays.size() / 2] * 1000;
    state.counters["worst_ms"] = delays.back() * 1000;
    state.SetIterationTime(delays[delays.size() / 2]);
}

// Files made one by one: each after a quiet spell, or one every 25 ms.
void delaysLumaro(benchmark::State& state, bool quiet) {
    auto& t = tree();
    for (auto _ : state) {
        Mailbox<std::pair<std::string, Clock::time_point>> seen;
        auto scope = std::make_shared<lumaro::WatchScope>();
        scope->setWatched({t.downloads});
        lumaro::Watcher watcher(lumaro::Watcher::roots(t.home, {t.downloads}), {}, scope, std::nullopt,
                                [&](std::vector<lumaro::FileEvent> batch) {
                                    // One arrival time serves the whole batch. If four files made
                                    // 25 ms apart arrive together, the first shows a delay 75 ms
                                    // longer than the last.
                                    const auto at = Clock::now();
                                    for (auto& e : batch)
                                        if (e.created) seen.push({e.path, at});
                                });
        if (watcher.start()) std::abort(); // the system refused an event stream
        std::vector<Clock::time_point> made;
        for (int i = 0; i < kFiles; ++i) {
            made.push_back(Clock::now());
            // The temporary stream creates an empty file and closes it within this statement.
            std::ofstream(t.downloads + "/file-" + std::to_string(i) + (quiet ? "-q" : "-s"));
            if (quiet) {
                seen.waitFor([&](const auto& items) { return items.size() > static_cast<size_t>(i); });
                std::this_thread::sleep_for(std::chrono::milliseconds(410));
            } else {
                // Sleeping until a point counted from the creation time, not for a fixed span,
                // keeps the time spent creating the file from stretching the 25 ms step.
                std::this_thread::sleep_until(made.back() + std::chrono::milliseconds(25));
            }
        }
        seen.waitFor([](const auto& items) { return items.size() >= kFiles; });
        // Stopping comes before the loop below, which reads the items without taking the mutex.
        watcher.stop();
        std::vector<double> delays;
        for (const auto& [path, at] : seen.items) {
            // Recovers the file number from the name. For "file-12-q" the search starts at the 2,
            // skipping the last dash, and finds the one before 12; stoi then reads "12-q" up to
            // the dash and gives 12.
            const int i = std::stoi(path.substr(path.rfind('-', path.size() - 3) + 1));
            delays.push_back(std::chrono::duration<double>(at - made[i]).count());
        }
        report(state, delays);
        for (int i = 0; i < kFiles; ++i)
            fs::remove(t.downloads + "/file-" + std::to_string(i) + (quiet ? "-q" : "-s"));
    }
}

void DelayLumaroAfterQuiet(benchmark::State& state) {
    delaysLumaro(state, true);
}
void DelayLumaroSteady(benchmark::State& state) {
    delaysLumaro(state, false);
}

void DelayInotifywait(benchmark::State& state) {
    auto& t = tree();
    for (auto _ : state) {
        Child child({"inotifywait", "-m", "-e", "create", "--format", "%f", t.downloads});
        waitUntilEstablished(child);
        std::string line;
        std::vector<double> delays;
        for (int i = 0; i < kFiles; ++i) {
            const auto made = Clock::now();
            std::ofstream(t.downloads + "/iw-" + std::to_string(i));
            // Only create events are requested, so one line answers one file, and the next file is
            // not made until that line has been read.
            if (!child.readLine(line)) break;
            delays.push_back(std::chrono::duration<double>(Clock::now() - made).count());
        }
        report(state, delays);
        for (int i = 0; i < kFiles; ++i)
            fs::remove(t.downloads + "/iw-" + std::to_string(i));
    }
}

BENCHMARK(CrawlLumaro)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(CrawlInotifywait)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
// One iteration is enough here, since it already covers 200 files and reports their median.
BENCHMARK(DelayLumaroAfterQuiet)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(DelayLumaroSteady)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(DelayInotifywait)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return lumaro::bench::runWithRatios(
        argc, argv, {{"CrawlLumaro", "CrawlInotifywait"}, {"DelayLumaroAfterQuiet", "DelayInotifywait"}});
}
