#include "Helpers/NumberedStates.h"
#include "LumaroCore/Store.h"
#include "Support/TempDir.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <gtest/gtest.h>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace lumaro;

namespace {

// A writer process: its pid and the read end of the pipe on which it reports each finished write.
struct Writer {
    pid_t pid = -1;
    int reports = -1;
};

Writer startWriter(const std::string& folder, std::uint64_t firstNumber) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    const std::string first = std::to_string(firstNumber);
    char* argv[] = {const_cast<char*>(LUMARO_STORE_WRITER), const_cast<char*>(folder.c_str()),
                    const_cast<char*>(first.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, LUMARO_STORE_WRITER, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return {};
    }
    return {pid, fds[0]};
}

// Reads whole reports until end of file; with `atMost` set, stops after that many.
std::vector<std::uint64_t> readReports(int fd, size_t atMost = SIZE_MAX) {
    std::vector<std::uint64_t> numbers;
    std::uint64_t number = 0;
    size_t filled = 0;
    while (numbers.size() < atMost) {
        const ssize_t n = ::read(fd, reinterpret_cast<char*>(&number) + filled, sizeof number - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        filled += static_cast<size_t>(n);
        if (filled == sizeof number) {
            numbers.push_back(number);
            filled = 0;
        }
    }
    return numbers;
}

} // namespace

// A process killed at any moment while saving leaves a state file that reads back as the last state
// whose write had finished, or the one being written: never a broken or mixed file.
TEST(StoreCrash, StateFileSurvivesTheWriterBeingKilledAtRandomMoments) {
    test::TempDir tmp;
    const std::string folder = tmp / "Lumaro";
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pause(0, 15'000); // microseconds of writing before the kill

    constexpr int kRounds = 40;
    std::uint64_t nextFirst = 1;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Writer writer = startWriter(folder, nextFirst);
        ASSERT_GT(writer.pid, 0) << "cannot start " << LUMARO_STORE_WRITER;
        // Kill only once it is writing, so every kill lands somewhere in the loop of writes.
        const auto started = readReports(writer.reports, 1);
        if (!started.empty()) std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        ::kill(writer.pid, SIGKILL);
        int status = 0;
        ::waitpid(writer.pid, &status, 0);
        auto finished = readReports(writer.reports);
        ::close(writer.reports);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "writer ended by itself: " << status;
        ASSERT_FALSE(started.empty());
        finished.insert(finished.begin(), started.front());
        const std::uint64_t lastFinished = finished.back();

        Store store(folder, std::chrono::hours(1));
        const LumaroState state = store.load("/home/ada");
        ASSERT_FALSE(store.recoveredFrom());
        ASSERT_FALSE(store.protectsExisting());
        ASSERT_EQ(state.held.size(), 1u);
        const std::uint64_t number = *state.held.begin();
        EXPECT_TRUE(number == lastFinished || number == lastFinished + 1)
            << "read " << number << ", last finished write " << lastFinished;
        EXPECT_EQ(state, test::numberedState(number));
        nextFirst = lastFinished + 1000;
    }
}
