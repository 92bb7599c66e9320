#include "Helpers/NumberedStates.h"
#include "LumaroCore/Records/Store.h"
#include "Support/ChildProcess.h"
#include "Support/TempDir.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <gtest/gtest.h>
#include <poll.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace lumaro;

namespace {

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
        const test::Child writer = test::startChild(LUMARO_STORE_WRITER, {folder, std::to_string(nextFirst)});
        ASSERT_GT(writer.pid, 0) << "cannot start " << LUMARO_STORE_WRITER;
        // Kill only once it is writing, so every kill lands somewhere in the loop of writes.
        const auto started = readReports(writer.output, 1);
        if (!started.empty()) std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        const int status = test::killChild(writer.pid);
        auto finished = readReports(writer.output);
        ::close(writer.output);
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
