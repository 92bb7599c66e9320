// 10,000 files (or as many as the argument says) landing in Downloads at once, as when an archive is unpacked there, through the real
// model and the real planner, on a desktop with 200 installed applications and 200 learned routes:
// from the first event to every file waiting with a proposal. The settling waits run on a virtual
// clock, so the figure is the model's own work. Printed beside it, in
// the same run: reading the same files' facts and planning them in a plain loop, the longest single
// stretch of main-thread work (one timer's work, or the whole batch of events) and the memory each
// waiting file costs.
// With "moveall" after the number: then every waiting file moved within its drive by one Move All, as
// the app does it (a state file and crash journal, each move with its history entry), timed from the
// command to the end of its turn.

#include "BenchSupport.h"
#include "LumaroCore/Planning/Planner.h"
#include "LumaroCore/Records/Store.h"
#include "LumaroUI/Model/AppModel.h"
#include "Platform/System/FileStat.h"
#include "Support/ModelKit/ManualExecutor.h"
#include "Support/ModelKit/ModelKit.h"
#include "Support/ModelKit/VirtualTime.h"
#include "Support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>

namespace {

using namespace lumaro;
using Wall = std::chrono::steady_clock;
constexpr int kDefaultFiles = 10'000;
constexpr int kRoutes = 200;
constexpr int kApps = 200; // installed on the desktop, which every file's plan is given

// The virtual time of the test kit, timing each task's work as the main thread would run it.
class TimedTime final : public lumaro::TimeSource, public Scheduler {
public:
    [[nodiscard]] Date now() const override { return time.now(); }
    TaskID after(Duration delay, std::function<void()> work) override {
        return time.after(delay, timed(std::move(work)));
    }
    TaskID repeat(Duration interval, std::function<void()> work) override {
        return time.repeat(interval, timed(std::move(work)));
    }
    void cancel(TaskID id) override { time.cancel(id); }

    test::VirtualTime time;
    Wall::duration longest{};
    Wall::duration busy{};

private:
    std::function<void()> timed(std::function<void()> work) {
        return [this, work = std::move(work)] {
            const auto start = Wall::now();
            work();
            const auto spent = Wall::now() - start;
            busy += spent;
            longest = std::max(longest, spent);
        };
    }
};

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

double ms(Wall::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char** argv) {
    // The number of files, to show how the cost grows with it.
    const int kFiles = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultFiles;
    const bool moveAll = argc > 2 && std::string_view(argv[2]) == "moveall";
    test::ensureCoreApplication();
    bench::Scratch scratch("model");
    const std::string home = scratch.path().string();
    test::ScopedEnv env("LUMARO_HOME", home.c_str());
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "unpacked-" + std::to_string(i) + ".ext" + std::to_string(i % kRoutes);
        paths.push_back(home + "/Downloads/" + name);
    }
    std::filesystem::create_directories(home + "/Downloads");
    for (const std::string& path : paths)
        std::ofstream(path) << "contents of " << path;

    LumaroState state = LumaroState::fresh(home);
    state.welcomed = true;
    std::vector<Route> learned = bench::sampleRoutes(home, kRoutes);
    for (Route& route : learned)
        route.mode = RouteMode::ask; // every file waits for the user
    state.routes.insert(state.routes.begin(), learned.begin(), learned.end());
    const InstalledApps apps = bench::sampleApps(kApps);

    // The plain loop: the same facts read and planned, nothing else.
    const auto plainStart = Wall::now();
    std::size_t proposed = 0;
    // Made once: the loop pays for no copy of the table of applications.
    PlannerContext context{home, apps, lumaro::now(), {}, std::nullopt, true};
    for (const std::string& path : paths) {
        const auto facts = FileFacts::read(path, lumaro::now());
        context.now = lumaro::now();
        if (facts && Planner::propose(*facts, state.routes, context)) ++proposed;
    }
    const auto plain = Wall::now() - plainStart;

    // The same, with the looks at each file that the model cannot do without: the event's own (is it
    // there, which file is it, when was it added) and the first two of settling's three readings a
    // second apart (the third is the facts' own look). Each goes over all the files, as the model's do
    // a second apart: three in a row of one file would find it in the caches every time but the first.
    const auto readingsStart = Wall::now();
    for (int reading = 0; reading < 3; ++reading) {
        for (const std::string& path : paths)
            (void)sys::statPath(path, false);
    }
    for (const std::string& path : paths) {
        const auto facts = FileFacts::read(path, lumaro::now());
        context.now = lumaro::now();
        if (facts) (void)Planner::propose(*facts, state.routes, context);
    }
    const auto withReadings = Wall::now() - readingsStart;

    TimedTime time;
    test::ManualExecutor executor;
    std::shared_ptr<Store> store;
    if (moveAll) {
        for (const Route& route : learned)
            std::filesystem::create_directories(route.target.path());
        store = std::make_shared<Store>(UserFolders::resolve().data, Store::standardDelay);
    }
    AppModelSetup setup{UserFolders::resolve(), store, Effects::none(), state, apps, nullptr, {}};
    AppModel model(ModelSeams{time, time, executor}, std::move(setup));
    const long before = residentKiB();

    // One batch of events: every file starts settling, a few hundred per turn of the main loop (the
    // turns after the first are timed with the timers).
    std::vector<FileEvent> events;
    for (const std::string& path : paths)
        events.push_back({.path = path, .created = true});
    const auto batchStart = Wall::now();
    model.handle(std::move(events));
    const auto batch = Wall::now() - batchStart;
    time.time.advance(std::chrono::milliseconds(2700));
    const auto total = batch + time.busy;
    const long after = residentKiB();

    std::size_t waiting = 0;
    for (const Departure& d : model.departures())
        waiting += d.status == Departure::Status::boarding && d.proposal ? 1 : 0;
    std::printf("files                          %d (%zu waiting with a proposal; plain loop proposed %zu)\n",
                kFiles, waiting, proposed);
    std::printf("model, first event to waiting  %8.1f ms\n", ms(total));
    std::printf("plain read and plan            %8.1f ms\n", ms(plain));
    std::printf("ratio model / plain            %8.2f (goal within 1.50)\n", ms(total) / ms(plain));
    std::printf("plain, with the model's looks  %8.1f ms (ratio model / this %.2f)\n", ms(withReadings),
                ms(total) / ms(withReadings));
    std::printf("longest main-thread stretch    %8.1f ms (the batch of events %.1f ms, longest timer %.1f "
                "ms; goal under 50)\n",
                ms(std::max(batch, time.longest)), ms(batch), ms(time.longest));
    std::printf("memory per waiting file        %8.0f bytes (resident growth)\n",
                static_cast<double>(after - before) * 1024.0 / std::max<std::size_t>(waiting, 1));
    if (moveAll) {
        time.busy = {};
        const auto moveStart = Wall::now();
        model.moveAll();
        const auto command = Wall::now() - moveStart;
        time.time.advance(std::chrono::milliseconds(0)); // the end of its turn
        const auto moving = command + time.busy;
        std::size_t departed = 0;
        for (const Departure& d : model.departures())
            departed += d.status == Departure::Status::departed ? 1 : 0;
        std::printf("Move All within the drive      %8.1f ms (%zu files moved, %zu history entries; %.3f ms "
                    "a file)\n",
                    ms(moving), departed, model.state().history.size(),
                    ms(moving) / static_cast<double>(std::max<std::size_t>(departed, 1)));
        store->flush();
    }
    return waiting == static_cast<std::size_t>(kFiles) ? 0 : 1;
}
