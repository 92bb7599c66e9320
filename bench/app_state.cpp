// Writes the saved state bench/app.sh starts Lumaro from: a welcomed user with 200 routes and a full
// history of 2,000 moves, in the stand-in home folder given (run Lumaro with LUMARO_HOME set to it).
//   app_state <home> [routes] [moves]      other numbers of routes (at least the built-in ones) and moves
#include "LumaroCore/Common/Date.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Records/LumaroState.h"
#include "LumaroCore/Records/Store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace lumaro;

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s <home> [routes] [moves]\n", argv[0]);
        return 2;
    }
    const std::size_t routes = argc == 4 ? std::strtoul(argv[2], nullptr, 10) : 200;
    const std::size_t moves = argc == 4 ? std::strtoul(argv[3], nullptr, 10) : LumaroState::historyLimit;
    const std::string home = Paths::canonical(std::filesystem::absolute(argv[1]).string());
    for (const char* folder : {"Downloads", "Desktop", "Documents/Sorted"})
        std::filesystem::create_directories(Paths::appending(home, folder));

    LumaroState state = LumaroState::fresh(home);
    state.welcomed = true;
    const std::size_t learned = std::max(routes, state.routes.size() + 1) - state.routes.size();
    const Date now = lumaro::now();
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < learned; ++i) {
        const std::string number = std::to_string(i);
        const std::string ext = "x" + std::string(3 - std::min<std::size_t>(3, number.size()), '0') + number;
        folders.push_back(home + "/Documents/Sorted/" + ext);
        std::filesystem::create_directories(folders.back());
        // Every fourth route moves on its own, as a settled user's would.
        Route route{.id = Uuid::random(),
                    .matcher = Matcher::ext(ext),
                    .target = Target::folder(folders.back()),
                    .mode = i % 4 == 0 ? RouteMode::automatic : RouteMode::ask,
                    .uses = 6,
                    .corrections = 0,
                    .createdAt = now - std::chrono::hours(24 * 30),
                    .lastUsedAt = now - std::chrono::hours(1),
                    .builtIn = false};
        state.routes.push_back(std::move(route));
    }
    for (std::size_t i = 0; i < std::min(moves, LumaroState::historyLimit); ++i) {
        const std::size_t r = i % learned;
        const std::string name = "file-" + std::to_string(i) + "." + Paths::lastComponent(folders[r]);
        MoveRecord record;
        record.id = Uuid::random();
        record.name = name;
        record.from = home + "/Downloads/" + name;
        record.to = folders[r] + "/" + name;
        record.at = now - std::chrono::minutes(LumaroState::historyLimit - i);
        record.gate = Paths::lastComponent(folders[r]);
        record.pathLabel = "Documents › Sorted › " + record.gate;
        record.routeID = state.routes[state.routes.size() - learned + r].id;
        state.history.push_back(std::move(record));
    }

    // Where Lumaro looks under a stand-in home; never the data folder of the user running this.
    const std::string data = home + "/.local/share/Lumaro";
    if (std::filesystem::exists(data + "/state.json")) {
        std::fprintf(stderr, "app_state: %s/state.json exists already; give a new folder\n", data.c_str());
        return 1;
    }
    Store::makePrivateDirectory(data);
    if (!Store::writePrivately(state.encoded(), data + "/state.json")) {
        std::perror("app_state: writing state.json");
        return 1;
    }
    std::printf("%s/state.json: %zu routes, %zu history entries\n", data.c_str(), state.routes.size(),
                state.history.size());
    return 0;
}
