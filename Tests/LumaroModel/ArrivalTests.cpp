/*
 * Follows newly landed files through AppModel: whether they are let in, what is proposed for them,
 * and how a screenshot's text is read later. The tests write real files under kit.home, report
 * them through AppModelTestAccess::settle and then move a virtual clock, so no real waiting
 * happens. Work meant for the background stays queued in kit.executor until drain(), which lets a
 * test change the model between arrival and result. A banner test uses the same clock, and a load
 * test at the end lowers the process's open-file limit while thousands of screenshots wait.
 */
#include "LumaroUI/Model/AppModel.h"
#include "Platform/System/FileStat.h"
#include "Support/ImageFiles.h"
#include "Support/ModelKit/ModelKit.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/resource.h>
#include <sys/xattr.h>

namespace lumaro {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::AppModelTestAccess;

// Lands a file under the home folder, reports it and lets 2.7 s of virtual time pass, which is
// enough for the model to take it in. The clock stays advanced, so tests that count seconds must
// add 2.7 s for each call.
std::uint64_t landAndSettle(test::ModelKit& kit, const std::string& relative,
                            std::string_view contents = "data") {
    const std::string path = test::land(kit.home, relative, contents);
    // The id is read before the model hears of the file, while it is still certain to be at this
    // path. The result is dereferenced unchecked, so the file must exist by now.
    const std::uint64_t id = sys::statPath(path, false)->fileID;
    AppModelTestAccess::settle(kit.model(), path);
    kit.time.advance(2700ms);
    return id;
}

// Works like landAndSettle, but with a real PNG, because the recognizer is handed a decoded image
// rather than a path. The name is taken relative to Downloads.
std::uint64_t landScreenshot(test::ModelKit& kit, const std::string& name) {
    const std::string path = kit.home / ("Downloads/" + name);
    test::writeBlankPng(path, 64, 48);
    const std::uint64_t id = sys::statPath(path, false)->fileID;
    AppModelTestAccess::settle(kit.model(), path);
    kit.time.advance(2700ms);
    return id;
}

// Text is read in work queued on arrival, so each part sets up a different moment for drain():
// while the file waits, after it was moved, and after the setting was switched off.
TEST(AppModelArrival, ReadsAScreenshotsTextInTheBackgroundAndKeepsItWithItsMove) {
    test::ModelKit kit;
    test::ModelOptions options;
    options.alreadyWelcomed();
    int reads = 0;
    // Stands in for text recognition and counts its calls. The two lines it returns reach the
    // model joined by a newline.
    options.recognizer = [&](const sys::Image&, const std::function<bool()>&) {
        ++reads;
        return std::optional<std::vector<std::string>>({"Total due", "42 EUR"});
    };
    AppModel& model = kit.build(options);
    // Must be set before the screenshots land: the name proposed for the second one starts with
    // this application's name.
    kit.effects.frontApp = "Editor";

    const std::uint64_t waiting = landScreenshot(kit, "Screenshot 1.png");
    ASSERT_TRUE(model.departure(waiting));
    EXPECT_EQ(model.departure(waiting)->facts.kind, FileKind::screenshot);
    EXPECT_EQ(kit.executor.waiting(WorkPriority::utility), 1u)
        << "read off the main thread, at utility priority";
    // Still zero although the work is queued, so arriving did not read the text on the spot.
    EXPECT_EQ(reads, 0);
    kit.executor.drain();
    EXPECT_EQ(model.departure(waiting)->text, "Total due\n42 EUR");

    // Moved before its text was read: the text joins its history entry, which is saved.
    const std::uint64_t moved = landScreenshot(kit, "Screenshot 2.png");
    ASSERT_TRUE(model.departure(moved)->proposal);
    EXPECT_TRUE(model.departure(moved)->proposal->newName->starts_with("Editor — "));
    model.move(moved);
    ASSERT_EQ(model.departure(moved)->status, Departure::Status::departed);
    kit.executor.drain();
    EXPECT_EQ(model.history().back().text, "Total due\n42 EUR");
    // Writes the pending state out, so the next check sees the text in the file and not just in
    // memory.
    model.flush();
    EXPECT_EQ(LumaroState::decoded(test::readFile(kit.home.stateFile()))->history.back().text,
              "Total due\n42 EUR");

    // Switched off meanwhile: the text is dropped.
    const std::uint64_t late = landScreenshot(kit, "Screenshot 3.png");
    // The read is already queued here, so the setting has to count when the work runs or its
    // result comes back, not just on arrival.
    AppModelTestAccess::editState(model, [](LumaroState& s) { s.settings.readScreenshotText = false; });
    kit.executor.drain();
    EXPECT_FALSE(model.departure(late)->text);
}

// There are two ways to be turned away. A file refused by its folder's rule is remembered as
// known, while one whose id is in the held set gets no departure and is not remembered.
TEST(AppModelArrival, TurnsAwayWhatItMustNotSortButKeepsKnowingIt) {
    test::ModelKit kit;
    AppModel& model = kit.build(test::ModelOptions().alreadyWelcomed());
    const std::uint64_t onDesktop = landAndSettle(kit, "Desktop/notes.pdf");
    EXPECT_FALSE(model.departure(onDesktop));
    EXPECT_TRUE(kit.log.contains("ignore notes.pdf: only screenshots are sorted in Desktop"));
    EXPECT_EQ(AppModelTestAccess::known(model).count(onDesktop), 1u);

    // Counted before the same file arrives a second time, so one extra log line of whatever
    // wording would fail the check.
    const std::size_t lines = kit.log.lines.size();
    model.arrive(*FileFacts::read(kit.home / "Desktop/notes.pdf", kit.time.now()), std::nullopt, true);
    EXPECT_EQ(kit.log.lines.size(), lines) << "a known file passes without a word";

    AppModelTestAccess::editState(model, [](LumaroState& s) { s.held.insert(0); });
    const std::string heldPath = test::land(kit.home, "Downloads/kept.pdf");
    const std::uint64_t held = sys::statPath(heldPath, false)->fileID;
    // The id has to be in the held set before settle() reports the file; otherwise it would arrive
    // like any other download.
    AppModelTestAccess::editState(model, [&](LumaroState& s) { s.held.insert(held); });
    AppModelTestAccess::settle(model, heldPath);
    kit.time.advance(2700ms);
    EXPECT_FALSE(model.departure(held));
    EXPECT_EQ(AppModelTestAccess::known(model).count(held), 0u);
}

// Downloads as a browser and a download tool leave them: a second copy numbered with no space, and
// a file from a server named by its address.
TEST(AppModelArrival, OffersANumberedCopyToTheTrashAndKeepsAnAddressAsTheSite) {
    test::ModelKit kit;
    AppModel& model = kit.build(test::ModelOptions().alreadyWelcomed());
    // The original lands first and the copy has the same bytes, so the second file is a duplicate
    // in content as well as in name.
    landAndSettle(kit, "Downloads/manual.pdf", "%PDF same");
    const std::uint64_t copy = landAndSettle(kit, "Downloads/manual(1).pdf", "%PDF same");
    ASSERT_TRUE(model.departure(copy));
    ASSERT_TRUE(model.departure(copy)->proposal);
    EXPECT_TRUE(model.departure(copy)->proposal->isTrash);

    const std::string path = test::land(kit.home, "Downloads/tool.tar.gz");
    // The size, 33, is the length of the address without its terminating null. The attribute is
    // written before settle(), so it is in place when the model reads the file's facts.
    if (::setxattr(path.c_str(), "user.xdg.origin.url", "http://127.0.0.1:8000/tool.tar.gz", 33, 0) != 0)
        GTEST_SKIP() << "this file system takes no user attributes";
    AppModelTestAccess::settle(model, path);
    kit.time.advance(2700ms);
    EXPECT_TRUE(kit.log.contains("arrive tool.tar.gz kind=archive host=127.0.0.1 "));
}

// On a clock that starts at the scan made during build(), the three installers arrive at 32.7 s,
// 59.4 s and 62.1 s. Just the last is past the minute. The earlier arrivals must not restart the
// minute, or the third would come too soon as well.
TEST(AppModelArrival, RereadsTheInstalledApplicationsForAnInstallerAtMostOnceAMinute) {
    test::ModelKit kit;
    test::ModelOptions options;
    options.alreadyWelcomed();
    options.installed.reset(); // scan, as a running app does
    AppModel& model = kit.build(options);
    test::land(kit.home, "Applications/Editor.AppImage", "ELF");

    kit.time.advance(30s);
    const std::uint64_t early = landAndSettle(kit, "Downloads/Editor-2.1.deb");
    EXPECT_FALSE(model.departure(early)->proposal && model.departure(early)->proposal->isTrash)
        << "scanned at start, before the app was there";

    kit.time.advance(24s); // 59.4 s after the scan at start when it arrives: too soon
    const std::uint64_t stillEarly = landAndSettle(kit, "Downloads/Editor-2.2.deb");
    EXPECT_FALSE(model.departure(stillEarly)->proposal && model.departure(stillEarly)->proposal->isTrash);

    // Another 2.7 s pass inside this call, which takes the time since the first scan from 59.4 s
    // to 62.1 s.
    const std::uint64_t later = landAndSettle(kit, "Downloads/Editor-2.3.deb");
    ASSERT_TRUE(model.departure(later)->proposal);
    EXPECT_TRUE(model.departure(later)->proposal->isTrash) << "an installer of an installed app";
    EXPECT_EQ(model.context(std::nullopt, std::nullopt).installedApps.match("Editor-2.3.deb"), "Editor");
}

// The second route is announced at 2 s, so it must last until 6 s. At 5.999 s it is still shown,
// which proves that the first banner's end at 4 s did not take it away.
TEST(AppModelBanner, ShowsEachLearnedRouteForItsOwnFourSeconds) {
    test::ModelKit kit;
    AppModel& model = kit.build(test::ModelOptions().noStore());
    // Forgets the changes recorded while the model was built, because the list compared at the end
    // is exact: two appearances and one fade.
    kit.changes->clear();
    AppModelTestAccess::announceLearned(model, ".pdf files → Finance");
    kit.time.advance(2s);
    AppModelTestAccess::announceLearned(model, "example.test → Work");
    kit.time.advance(3999ms);
    EXPECT_EQ(model.learned(), "example.test → Work");
    kit.time.advance(1ms);
    EXPECT_FALSE(model.learned());
    EXPECT_EQ(kit.changes->of("learned"),
              (std::vector<test::ChangeRecorder::Change>{{"learned", Animation::spring(0.36, 0.8)},
                                                         {"learned", Animation::spring(0.36, 0.8)},
                                                         {"learned", Animation::easeOut(0.3)}}));
}

} // namespace
} // namespace lumaro

namespace lumaro {
namespace {

// Lowers the soft limit of open files for the life of the object.
class OpenFileLimit final {
public:
    // Only the soft limit is changed. With the hard limit left as it was, the destructor can raise
    // the soft one again without special rights.
    explicit OpenFileLimit(rlim_t soft) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        // A soft limit above the hard one is refused by the system, so the request is capped.
        lowered.rlim_cur = std::min(soft, saved_.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~OpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    // A copy would restore the limit when it is destroyed, while the original is still meant to
    // keep it low.
    OpenFileLimit(const OpenFileLimit&) = delete;
    OpenFileLimit& operator=(const OpenFileLimit&) = delete;

private:
    rlimit saved_{};
};

// Counts this process's descriptors. The one opened to list the folder is among them, so the
// result is one higher than before the call.
std::size_t openFiles() {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

} // namespace

// Screenshots waiting for their text hold no file open, so thousands landing at once stay far below the
// open-file limit: every one arrives and is read, and files landing after them still arrive.
TEST(AppModelArrival, ThousandsOfScreenshotsWaitingToBeReadHoldNoFileOpen) {
    constexpr int kScreenshots = 2000;
    constexpr int kLater = 20;
    test::ModelKit kit;
    test::ModelOptions options;
    options.alreadyWelcomed();
    int recognised = 0;
    options.recognizer = [&](const sys::Image&, const std::function<bool()>&) {
        ++recognised;
        return std::optional<std::vector<std::string>>({"Order confirmed"});
    };
    AppModel& model = kit.build(options);
    // Declared after the kit, so it is destroyed first and the old limit is back before the kit is
    // torn down. With 256 allowed, one open file per waiting screenshot would run out long before
    // 2000.
    const OpenFileLimit limit(256);

    std::vector<std::uint64_t> screenshots;
    for (int i = 0; i < kScreenshots; ++i) {
        const std::string path = kit.home / ("Downloads/Screenshot " + std::to_string(i) + ".png");
        test::writeBlankPng(path, 16, 12);
        screenshots.push_back(sys::statPath(path, false)->fileID);
        AppModelTestAccess::settle(model, path);
    }
    // One step of the clock serves the whole crowd, so the screenshots arrive together and their
    // reads pile up in the executor.
    kit.time.advance(2700ms);
    // The loop variable refers into the vector, so its distance from data() is the screenshot's
    // index, printed on failure.
    for (const std::uint64_t id : screenshots)
        ASSERT_TRUE(model.departure(id)) << "screenshot " << (&id - screenshots.data());
    // Checked before drain(), while the reads are still queued. The bound is half the lowered
    // limit.
    EXPECT_LT(openFiles(), 128u) << "waiting screenshots hold their files open";

    std::vector<std::uint64_t> later;
    for (int i = 0; i < kLater; ++i)
        later.push_back(landAndSettle(kit, "Downloads/invoice " + std::to_string(i) + ".pdf"));
    for (const std::uint64_t id : later)
        EXPECT_TRUE(model.departure(id)) << "a PDF landing after the screenshots";

    // Runs after the PDFs have landed, so those arrived while 2000 reads were still waiting.
    kit.executor.drain();
    EXPECT_EQ(recognised, kScreenshots);
    for (const std::uint64_t id : screenshots)
        ASSERT_EQ(model.departure(id)->text, "Order confirmed");
}

} // namespace lumaro
