/*
 * The built program runs as a child process on a prepared temporary home and is judged from
 * outside, by its log, its exit status and the files it leaves. Most tests follow one path: save a
 * welcomed state, start the child, poll the log until it reports its start, act on the home, send
 * a signal and collect the exit status. The demonstration test sends no signal and compares the
 * home before and after instead. All of it is compiled only where LUMARO_PROGRAM names the program
 * to run.
 */
#include "LumaroCore/Moving/InflightJournal.h"
#include "Platform/System/FileStat.h"
#include "Support/ChildProcess.h"
#include "Support/ImageFiles.h"
#include "Support/ModelKit/ModelKit.h"

#include <QImage>
#include <QString>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifdef LUMARO_PROGRAM

namespace lumaro {
namespace {

// A file that does not exist reads as an empty string, so callers can poll a log before the
// program has created it.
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
    // Asked once more after the deadline, so that a condition which came true during the last
    // sleep still counts.
    return done();
}

// Polls for up to ten seconds (200 times 50 ms) and then kills the child, so a hanging program
// cannot hang the tests. The result is a raw wait status, to be read with WIFEXITED and
// WEXITSTATUS. Call it once for each child: after that the process is reaped and its pid may
// belong to another.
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
    // The order of these members matters: the path is built from the kit's home, and the
    // environment variable below takes its characters from this string.
    std::string logFile = kit.home / "lumaro.log";
    test::ScopedEnv log{"LUMARO_LOG", logFile.c_str()};

    // The state is flushed and the model destroyed before any test starts the program, so the
    // child finds a finished file and no second model working on the same home.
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
        // Each round starts afresh. A state file from the round before could already hold
        // "resume", and an old log would already hold the line that started() looks for.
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
        // A signal left to its default action would end the process with WIFEXITED false, so this
        // tells an orderly quit from a plain death by signal.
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
        // The journal entry ties the path to the identity of the file just written, as a copy cut
        // short would have left it. The braces close the journal before the program starts and
        // opens the home.
        InflightJournal journal(kit.home.folders().data + "/inflight.json");
        ASSERT_TRUE(journal.begin(partial, false));
        ASSERT_TRUE(journal.identify(partial, seen->identity()));
    }
    const test::Child child = start();
    ASSERT_GT(child.pid, 0);
    ASSERT_TRUE(waitFor([&] { return started(); }));
    // Checked without further waiting: the sweep has to be finished by the time the log reports
    // the start.
    EXPECT_NE(::access(partial.c_str(), F_OK), 0);
    ::kill(child.pid, SIGTERM);
    waitExit(child.pid);
}

// Thousands of screenshots landing at once under a low soft limit of open files, and files of another
// kind after them: every one arrives while the screenshots' text is read, and a quit in the middle of
// the readings, a few long pages among them, is prompt.
TEST_F(Program, ThousandsOfScreenshotsAtOnceAllArriveAndAQuitDuringTheirReadingIsPrompt) {
    constexpr int kScreenshots = 2000, kPages = 8, kLater = 20;
    // A page of words, long enough that reading it takes a while.
    const QImage words = QImage(QString::fromStdString(test::fixture("screenshot-words.png")))
                             .convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(words.isNull());
    QImage page(words.width() * 4, words.height() * 12, QImage::Format_Grayscale8);
    // Tiles the words four times across and twelve times down. One pixel is one byte in this
    // format, so a row of the source can be copied whole, but rows may be padded at their end,
    // hence scanLine for each of them.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < 4; ++x)
            std::memcpy(page.scanLine(y) + x * words.width(), words.constScanLine(y % words.height()),
                        static_cast<std::size_t>(words.width()));
    const std::string pageFile = kit.home / "page.png";
    ASSERT_TRUE(page.save(QString::fromStdString(pageFile)));

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    // Only the soft limit is lowered, and never above the hard one, so it can be raised again
    // without special rights. The child inherits it when it starts, and the tests get their own
    // limit back right after.
    lowered.rlim_cur = std::min<rlim_t>(256, saved.rlim_max);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const test::Child child = start();
    ::setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_GT(child.pid, 0);
    ASSERT_TRUE(waitFor([&] { return started(); })) << contents(logFile);

    // Written only after the program has reported its start, so these files reach it as new
    // arrivals. The first eight are the long pages, the other 1992 are small blank images.
    for (int i = 0; i < kScreenshots; ++i) {
        const std::string path = kit.home / ("Downloads/Screenshot " + std::to_string(i) + ".png");
        if (i < kPages)
            std::filesystem::copy_file(pageFile, path);
        else
            test::writeBlankPng(path, 40, 30);
    }
    for (int i = 0; i < kLater; ++i)
        test::land(kit.home, "Downloads/invoice " + std::to_string(i) + ".pdf");

    const auto arrived = [&](const std::string& log, const std::string& name) {
        return log.find("arrive " + name + " kind=") != std::string::npos;
    };
    const bool all = waitFor(
        [&] {
            // The log is read once for each poll and searched for every name. The invoices,
            // written last, are looked for first, so an unfinished round usually ends early.
            const std::string log = contents(logFile);
            for (int i = 0; i < kLater; ++i)
                if (!arrived(log, "invoice " + std::to_string(i) + ".pdf")) return false;
            for (int i = 0; i < kScreenshots; ++i)
                if (!arrived(log, "Screenshot " + std::to_string(i) + ".png")) return false;
            return true;
        },
        std::chrono::seconds(120));
    if (!all) {
        const std::string log = contents(logFile);
        std::string missing;
        int count = 0;
        for (int i = 0; i < kScreenshots + kLater; ++i) {
            const std::string name = i < kLater ? "invoice " + std::to_string(i) + ".pdf"
                                                : "Screenshot " + std::to_string(i - kLater) + ".png";
            if (arrived(log, name)) continue;
            // All missing files are counted, but only the first ten are described, to keep the
            // message readable.
            if (++count > 10) continue;
            missing += "\n\"" + name + "\":";
            for (std::size_t at = log.find(name); at != std::string::npos; at = log.find(name, at + 1)) {
                // Cuts out the whole line around the match. On the log's first line rfind gives
                // npos, and adding 1 wraps it to 0, the start of the log.
                const std::size_t begin = log.rfind('\n', at) + 1;
                missing += "\n  " + log.substr(begin, log.find('\n', at) - begin);
            }
        }
        ADD_FAILURE() << count << " files never arrived; what the log says of them:" << missing
                      << "\nthe log's start:\n"
                      << log.substr(0, 3000);
    }

    // The time includes up to 50 ms of waitExit's polling. As waitExit gives up only after ten
    // seconds, a quit slower than the bound below can still be measured.
    const auto quitting = std::chrono::steady_clock::now();
    ::kill(child.pid, SIGTERM);
    const int status = waitExit(child.pid);
    const auto took = std::chrono::steady_clock::now() - quitting;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Under a second on a quiet machine (recorded below); before, the quit waited over ten seconds for
    // recognitions that could not be stopped. The bound leaves room for a busy machine.
    EXPECT_LT(took, std::chrono::seconds(5))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    ::testing::Test::RecordProperty(
        "quitMilliseconds",
        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

// Every entry below a folder with its kind, size and modification time.
std::map<std::string, std::string> listing(const std::string& folder) {
    namespace fs = std::filesystem;
    // Sorted by path, so two listings compare equal whatever order the folder was walked in.
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        // lstat describes a symbolic link itself and not its target. The nanoseconds reveal a file
        // rewritten with the same length within the same second.
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        entries[entry.path().string()] = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                                         std::to_string(st.st_mtim.tv_sec) + "." +
                                         std::to_string(st.st_mtim.tv_nsec);
    }
    return entries;
}

struct Frame {
    double x = 0, y = 0, width = 0, height = 0;
};

// Takes four neighbouring groups of the match, in the order x, y, width, height, with first as the
// number of the x group.
Frame frameOf(const std::smatch& match, std::size_t first) {
    return {std::stod(match[first]), std::stod(match[first + 1]), std::stod(match[first + 2]),
            std::stod(match[first + 3])};
}

// An image that cannot be read has size 0 by 0, so a missing snapshot fails the comparison with
// its frame.
QSize imageSize(const std::string& path) {
    return QImage(QString::fromStdString(path)).size();
}

TEST(Demonstration, SnapshotsItsPanelsOnAScreenAndQuitsWithoutWritingToTheHome) {
    // A user's home with a saved state, which the demonstration must leave exactly as it was.
    test::ModelKit kit;
    kit.build(test::ModelOptions().alreadyWelcomed());
    kit.model().save();
    kit.model().flush();
    kit.destroyModel();
    const auto before = listing(kit.home.path());
    ASSERT_FALSE(before.empty());

    const test::TempDir out;
    // A single made-up screen of 1440 by 900 at ratio 1 makes the frames below predictable on any
    // machine.
    const std::string screens = out.write("screens.json", R"({"screens": [{"name": "demo", "x": 0, "y": 0,
        "width": 1440, "height": 900, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    const std::string platform = "offscreen:configfile=" + screens;
    const test::ScopedEnv qpa("QT_QPA_PLATFORM", platform.c_str());
    // Neither of these two folders exists yet, so the program has to create both.
    const std::string shots = out / "new/shots";
    const test::ScopedEnv snapshot("LUMARO_PANEL_SNAPSHOT", shots.c_str());
    const test::ScopedEnv demo("LUMARO_DEMO", "1");
    const test::ScopedEnv noLog("LUMARO_LOG", nullptr);

    const test::Child child = test::startChild(LUMARO_PROGRAM, {});
    ASSERT_GT(child.pid, 0);
    const int status = waitExit(child.pid);
    ::close(child.output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "it quits by itself: " << status;

    EXPECT_EQ(listing(kit.home.path()), before);

    const std::string text = contents(shots + "/frames.txt");
    const std::string number = R"((-?\d+\.\d+))";
    // Each rectangle adds four groups. The tags therefore have their frame in groups 2 to 5 and
    // their flag in 6, the tab in 7 to 10 and 11, the board in 12 to 15 and 16. A new group in the
    // pattern shifts all the numbers after it.
    const std::string rect = "\\(" + number + ", " + number + ", " + number + ", " + number + "\\)";
    const std::regex lines("(\\w{4}) " + rect + " visible=(true|false)\n" + "tab " + rect +
                           " visible=(true|false)\n" + "board " + rect + " key=(true|false)\n" + "screen " +
                           rect + " visible " + rect + "\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, lines)) << text;
    const Frame tags = frameOf(match, 2);
    const Frame tab = frameOf(match, 7);
    const Frame board = frameOf(match, 12);
    EXPECT_EQ(match[6], "true") << "the tags show";
    EXPECT_EQ(match[11], "true") << "the closed board shows, as files wait";
    EXPECT_EQ(match[16], "true") << "the open board has the keyboard";
    EXPECT_EQ(text.substr(text.find("screen ")),
              "screen (0.0, 0.0, 1440.0, 900.0) visible (0.0, 0.0, 1440.0, 900.0)\n");

    // The tags stand in the screen's bottom-right corner.
    EXPECT_EQ(tags.x + tags.width, 1440);
    // Heights count upwards from the bottom edge, so 0 is the lowest position.
    EXPECT_EQ(tags.y, 0);
    // The board rests on the bottom edge, centred: a closed tab of 300 points and an open board of 780,
    // each with its two feet of 18, and 44 points of shadow margin on either side and above.
    EXPECT_EQ(tab.width, 300 + 2 * 18 + 2 * 44);
    // Centred on 1440 / 2 = 720: the tab is 300 + 36 + 88 = 424 wide and starts at 508, the board
    // is 904 wide and starts at 268.
    EXPECT_EQ(tab.x, 720 - tab.width / 2);
    EXPECT_EQ(tab.y, 0);
    EXPECT_EQ(board.width, 780 + 2 * 18 + 2 * 44);
    EXPECT_EQ(board.x, 720 - board.width / 2);
    EXPECT_EQ(board.y, 0);
    EXPECT_GT(board.height, tab.height);

    // At a ratio of 1 a point is a pixel, so each picture must be exactly as large as the frame
    // reported for its panel.
    EXPECT_EQ(imageSize(shots + "/panel-tags.png"), QSize(int(tags.width), int(tags.height)));
    EXPECT_EQ(imageSize(shots + "/panel-tab.png"), QSize(int(tab.width), int(tab.height)));
    EXPECT_EQ(imageSize(shots + "/panel-board.png"), QSize(int(board.width), int(board.height)));
}

} // namespace
} // namespace lumaro

#endif
