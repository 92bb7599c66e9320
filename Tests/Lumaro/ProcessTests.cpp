#include "LumaroCore/Moving/InflightJournal.h"
#include "Platform/System/FileStat.h"
#include "Support/ChildProcess.h"
#include "Support/ModelKit/ModelKit.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

#ifdef LUMARO_PROGRAM

namespace lumaro {
namespace {

std::string contents(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool waitFor(const std::function<bool()>& done, std::chrono::seconds most = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + most;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

int waitExit(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return test::killChild(pid);
}

// A welcomed home whose state file the program finds, and the log it writes to.
struct Program : ::testing::Test {
    test::ModelKit kit;
    std::string logFile = kit.home / "lumaro.log";
    test::ScopedEnv log{"LUMARO_LOG", logFile.c_str()};

    Program() {
        kit.build(test::ModelOptions().alreadyWelcomed());
        kit.model().save();
        kit.model().flush();
        kit.destroyModel();
    }

    test::Child start() { return test::startChild(LUMARO_PROGRAM, {}); }
    bool started() { return contents(logFile).find("started home=") != std::string::npos; }
};

TEST_F(Program, ATerminationSignalQuitsTheNormalWayAndSavesWhereWatchingStood) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        std::remove(kit.home.stateFile().c_str());
        kit.build(test::ModelOptions().alreadyWelcomed());
        kit.model().save();
        kit.model().flush();
        kit.destroyModel();
        std::ofstream(logFile, std::ios::trunc).close();

        const test::Child child = start();
        ASSERT_GT(child.pid, 0);
        ASSERT_TRUE(waitFor([&] { return started(); })) << contents(logFile);
        ::kill(child.pid, signal);
        const int status = waitExit(child.pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << signal;
        EXPECT_NE(contents(kit.home.stateFile()).find("\"resume\""), std::string::npos) << signal;
    }
}

TEST_F(Program, AStartSweepsWhatAnInterruptedCopyLeft) {
    const std::string partial = kit.home / "Documents/.lumaro-report.pdf.partial";
    std::ofstream(partial) << "half a copy";
    const auto seen = sys::statPath(partial);
    ASSERT_TRUE(seen);
    {
        InflightJournal journal(kit.home.folders().data + "/inflight.json");
        ASSERT_TRUE(journal.begin(partial, false));
        ASSERT_TRUE(journal.identify(partial, seen->identity()));
    }
    const test::Child child = start();
    ASSERT_GT(child.pid, 0);
    ASSERT_TRUE(waitFor([&] { return started(); }));
    EXPECT_NE(::access(partial.c_str(), F_OK), 0);
    ::kill(child.pid, SIGTERM);
    waitExit(child.pid);
}

} // namespace
} // namespace lumaro

#endif
