/*
 * Tests how copies of SingleInstance settle which one runs for a data folder, and how a later copy
 * asks the running one to open its board. The fixture gives each test a private bus and a
 * temporary home. launch() gives each copy its own bus connection, so copies within one process
 * meet on the bus as separate programs would. Requests arrive through Qt's event loop, so the
 * tests wait for them with runUntil.
 */
#include "Platform/Desktop/SingleInstance.h"
#include "PrivateBus.h"
#include "QtApp.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace lumaro::desktop {
namespace {

using Role = SingleInstance::Role;

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus.running()) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
    }

    // A started copy and how often it was asked to open its board.
    struct Copy {
        std::unique_ptr<SingleInstance> instance;
        SingleInstance::Start start;
        std::shared_ptr<int> boardRequests = std::make_shared<int>(0);
    };
    Copy launch(const std::string& dataFolder) {
        Copy copy;
        copy.instance = std::make_unique<SingleInstance>(dataFolder, bus.connect());
        // The lambda holds the counter itself, not a reference into Copy, so it stays valid
        // wherever the returned Copy ends up. Connected before start(), so a request arriving
        // right after it is counted.
        QObject::connect(copy.instance.get(), &SingleInstance::openBoardRequested,
                         [count = copy.boardRequests] { ++*count; });
        copy.start = copy.instance->start();
        return copy;
    }

    test::PrivateBus bus;
    test::TempDir home;
};

TEST_F(SingleInstanceTest, ASecondStartAsksTheRunningCopyToOpenItsBoard) {
    const std::string data = home / ".local/share/Lumaro";
    auto first = launch(data);
    EXPECT_EQ(first.start.role, Role::first);
    EXPECT_EQ(first.start.failure, std::nullopt);
    struct stat st {};
    ASSERT_EQ(::stat((data + "/lumaro.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600U);

    auto second = launch(data);
    EXPECT_EQ(second.start.role, Role::second);
    EXPECT_TRUE(second.start.askedFirst) << second.start.failure.value_or("");
    EXPECT_TRUE(test::runUntil([&] { return *first.boardRequests == 1; }));
    EXPECT_EQ(*second.boardRequests, 0);
}

TEST_F(SingleInstanceTest, WhenTheRunningCopyEndsTheNextStartRuns) {
    const std::string data = home / "data";
    auto first = launch(data);
    ASSERT_EQ(first.start.role, Role::first);
    // Destroying the instance has to release the folder within this same process, not only when
    // the process exits.
    first.instance.reset();
    EXPECT_EQ(launch(data).start.role, Role::first);
}

TEST_F(SingleInstanceTest, ASecondStartReachesTheCopyOfItsOwnDataFolder) {
    // Two copies with different homes (as tests and demonstrations run beside the real one).
    auto real = launch(home / "real");
    auto demo = launch(home / "demo");
    ASSERT_EQ(real.start.role, Role::first);
    ASSERT_EQ(demo.start.role, Role::first);

    auto again = launch(home / "demo");
    EXPECT_EQ(again.start.role, Role::second);
    EXPECT_TRUE(again.start.askedFirst);
    EXPECT_TRUE(test::runUntil([&] { return *demo.boardRequests == 1; }));
    EXPECT_EQ(*real.boardRequests, 0);
}

TEST_F(SingleInstanceTest, ASecondStartThatCannotReachTheRunningCopyStillStepsAside) {
    const std::string data = home / "data";
    auto first = launch(data);
    ASSERT_EQ(first.start.role, Role::first);
    // A connection name that was never opened gives a disconnected QDBusConnection. The role can
    // then come only from the shared data folder, and the start reports why the running copy was
    // not asked.
    SingleInstance offline(data, QDBusConnection(QStringLiteral("no-such-connection")));
    const auto start = offline.start();
    EXPECT_EQ(start.role, Role::second);
    EXPECT_FALSE(start.askedFirst);
    EXPECT_TRUE(start.failure.has_value());
}

} // namespace
} // namespace lumaro::desktop
