/*
 * Drives Watcher with a fake event service, so the path from raw stream events through the scope's
 * filter to the handler's batches can be checked without real file changes. The fixture builds a
 * temporary home folder and puts the fake in place; a test then creates a watcher, starts it,
 * delivers events with chosen flags and ids, and compares what the handler received. The same fake
 * shows which options the stream was opened with and supplies the current event id behind resume
 * points. The volume test replaces the open and ioctl system calls as well, so that ordinary
 * folders can pose as separate drives.
 */
#include "LumaroCore/Watching/Watcher.h"
#include "Platform/System/Sys.h"
#include "Support/FakeEventService.h"
#include "Support/Inbox.h"
#include "Support/TempDir.h"

#include <cstring>
#include <gtest/gtest.h>
#include <linux/types.h>
#include <map>
#include <unistd.h>

using namespace lumaro;

namespace lumaro {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in lumaro and not in the
// unnamed namespace below. Flags that are not set are left out: a created file prints as
// {"/x/a.pdf" created}.
void PrintTo(const FileEvent& e, std::ostream* out) {
    *out << "{\"" << e.path << "\"" << (e.renamed ? " renamed" : "") << (e.rescan ? " rescan" : "")
         << (e.created ? " created" : "") << (e.historyDone ? " historyDone" : "")
         << (e.written ? " written" : "") << (e.closed ? " closed" : "") << "}";
}
} // namespace lumaro

using Event = sys::EventStream::Event;
using Batches = std::vector<std::vector<FileEvent>>;

namespace {

// A file event needs this type bit as well as a change bit: the table below expects kCreated alone
// and kFile alone both to be dropped.
constexpr std::uint32_t kFile = sys::EventStream::itemIsFile;
constexpr std::uint32_t kCreated = sys::EventStream::itemCreated;
constexpr std::uint32_t kRenamed = sys::EventStream::itemRenamed;

class WatcherTest : public ::testing::Test {
protected:
    // Declaration order matters here: dir must exist before the folders made in it, and fake
    // before useFake, which is built from it and destroyed before it.
    test::TempDir dir;
    const std::string home = dir.mkdirs("home");
    const std::string watched = dir.mkdirs("home/Downloads");
    const std::string other = dir.mkdirs("home/Documents");
    test::FakeEventService fake;
    sys::ScopedEventService useFake{fake};

    // Builds a new scope on each call, so no filter state passes from one case to the next.
    std::shared_ptr<WatchScope> scope() const {
        auto s = std::make_shared<WatchScope>();
        s->setWatched({watched});
        s->setKnownNames({"known.pdf"});
        return s;
    }

    // Hands the deliveries to a fresh watcher and answers the batches its handler got. A last delivery
    // that always passes marks the end: the queue is serial, so what came before has been handled.
    Batches translate(const std::vector<std::vector<Event>>& deliveries, std::shared_ptr<WatchScope> s) {
        // Declared before the watcher so that it outlives it, since the handler pushes into it by
        // reference.
        test::Inbox<std::vector<FileEvent>> inbox;
        Watcher watcher({home, "/media/me/Data/In"}, {}, std::move(s), std::nullopt,
                        [&](std::vector<FileEvent> batch) { inbox.push(std::move(batch)); });
        EXPECT_EQ(watcher.start(), std::nullopt);
        for (const auto& delivery : deliveries)
            fake.deliver(delivery);
        // The marker is a created file in the watched folder, so it passes the filter with a scope
        // and without one.
        const std::string end = watched + "/end-of-case";
        fake.deliver({{end, kCreated | kFile, 1}});
        // Calling back() twice needs a last batch that is not empty. That holds because a delivery
        // with nothing left after filtering must not reach the handler, which the first case below
        // checks too.
        EXPECT_TRUE(
            inbox.waitFor([&](const auto& got) { return !got.empty() && got.back().back().path == end; }));
        watcher.stop();
        auto got = inbox.items();
        // Drops the marker's own batch, leaving one batch for each delivery that let something
        // through.
        got.pop_back();
        return got;
    }
};

} // namespace

TEST_F(WatcherTest, DeliveriesBecomeFilteredBatches) {
    const std::string w = watched, o = other;
    // The path is the home folder even where the lost-events report names "/". In the long case
    // four such reports, one of them also flagged as a created file, become this single event,
    // placed after a.pdf and b.pdf.
    const FileEvent rescan{.path = home, .rescan = true};
    // The outer list of in holds deliveries and its inner lists their events; out holds the
    // expected batches the same way. An empty out means the handler is not called at all, which
    // differs from one empty batch.
    struct Case {
        const char* name;
        std::vector<std::vector<Event>> in;
        Batches out;
    } cases[] = {
        {"outside the watched folders, no known name: no handler call",
         {{{o + "/x.pdf", kCreated | kFile, 1}, {o + "/y.pdf", kRenamed | kFile, 2}}},
         {}},
        {"created", {{{w + "/a.pdf", kCreated | kFile, 1}}}, {{{.path = w + "/a.pdf", .created = true}}}},
        {"renamed", {{{w + "/a.pdf", kRenamed | kFile, 1}}}, {{{.path = w + "/a.pdf", .renamed = true}}}},
        {"other changes pass with neither flag",
         {{{w + "/a.pdf", sys::EventStream::itemRemoved | kFile, 1},
           {w + "/b.pdf", sys::EventStream::itemXattrMod | kFile, 2}}},
         {{{.path = w + "/a.pdf"}, {.path = w + "/b.pdf"}}}},
        {"writes, and a writer's close after them",
         {{{w + "/a.iso", sys::EventStream::itemModified | kFile, 1},
           {w + "/a.iso", sys::EventStream::itemClosedWrite | kFile, 2}}},
         {{{.path = w + "/a.iso", .written = true}, {.path = w + "/a.iso", .closed = true}}}},
        {"a known name renamed elsewhere passes",
         {{{o + "/known.pdf", kRenamed | kFile, 1}}},
         {{{.path = o + "/known.pdf", .renamed = true}}}},
        {"a known name created elsewhere does not", {{{o + "/known.pdf", kCreated | kFile, 1}}}, {}},
        {"folders, links and items of no type never pass",
         {{{w + "/sub", kCreated | sys::EventStream::itemIsDir, 1},
           {w + "/link", kCreated | sys::EventStream::itemIsSymlink, 2},
           {w + "/fifo", kCreated, 3}}},
         {}},
        {"hidden files and anything below a hidden folder never pass",
         {{{w + "/.DS_Store", kCreated | kFile, 1}, {o + "/.stash/known.pdf", kRenamed | kFile, 2}}},
         {}},
        {"no change flag or no path", {{{w + "/a.pdf", kFile, 1}, {"", kCreated | kFile, 2}}}, {}},
        {"lost events: one rescan, last, whatever else came",
         {{{w + "/a.pdf", kCreated | kFile, 1},
           {"/", sys::EventStream::kernelDropped, 2},
           {w + "/b.pdf", kRenamed | kFile, 3},
           {home, sys::EventStream::userDropped, 4},
           {home, sys::EventStream::rootChanged, 5},
           {home, sys::EventStream::mustScanSubDirs | kCreated | kFile, 6}}},
         {{{.path = w + "/a.pdf", .created = true}, {.path = w + "/b.pdf", .renamed = true}, rescan}}},
        {"lost events alone", {{{"/", sys::EventStream::kernelDropped, 1}}}, {{rescan}}},
        {"end of a replay passes, with an empty path",
         {{{"", sys::EventStream::historyDone, 1}, {o + "/x.pdf", kCreated | kFile, 2}}},
         {{{.path = {}, .historyDone = true}}}},
        {"one batch per delivery",
         {{{w + "/a.pdf", kCreated | kFile, 1}},
          {{o + "/x.pdf", kCreated | kFile, 2}},
          {{w + "/b.pdf", kCreated | kFile, 3}}},
         {{{.path = w + "/a.pdf", .created = true}}, {{.path = w + "/b.pdf", .created = true}}}},
    };
    // Each case gets a watcher and an inbox of its own, so event ids can start again at 1.
    for (const auto& c : cases)
        EXPECT_EQ(translate(c.in, scope()), c.out) << c.name;

    // Without a scope every visible file event passes.
    EXPECT_EQ(translate({{{o + "/x.pdf", kCreated | kFile, 1}, {o + "/.x", kCreated | kFile, 2}}}, nullptr),
              (Batches{{{.path = o + "/x.pdf", .created = true}}}));
}

TEST_F(WatcherTest, StreamGetsCanonicalRootsTheScopesFoldersAndAtMostEightExclusions) {
    // The root is handed over as a link, and the stream must be given the folder it leads to.
    ASSERT_EQ(::symlink(home.c_str(), (dir / "alias").c_str()), 0);
    std::vector<std::string> excluded;
    for (int i = 0; i < 10; ++i)
        excluded.push_back(home + "/x" + std::to_string(i));
    Watcher watcher({dir / "alias"}, excluded, scope(), 77, [](std::vector<FileEvent>) {});
    EXPECT_EQ(fake.opened, 0);
    // Nothing was opened by the constructor. The second start, on a running watcher, succeeds as
    // well but must not open another stream.
    EXPECT_EQ(watcher.start(), std::nullopt);
    EXPECT_EQ(watcher.start(), std::nullopt);
    ASSERT_EQ(fake.opened, 1);
    EXPECT_EQ(fake.options->roots, std::vector<std::string>{home});
    // Of the ten exclusions x0 to x9, the first eight are kept in their order; x8 and x9 are
    // dropped.
    EXPECT_EQ(fake.options->excluded, std::vector<std::string>(excluded.begin(), excluded.begin() + 8));
    EXPECT_EQ(fake.options->watched, std::vector<std::string>{watched});
    EXPECT_FALSE(fake.options->reportEverywhere);
    EXPECT_EQ(fake.options->since, 77u);
    EXPECT_EQ(fake.options->latency, std::chrono::milliseconds(400));

    watcher.stop();
    EXPECT_FALSE(fake.running());
    EXPECT_EQ(watcher.start(), std::nullopt); // a stopped watcher is replaced, never restarted
    EXPECT_EQ(fake.opened, 1);
}

TEST_F(WatcherTest, ResumePointIsTheStartIdUntilAnEventIsDeliveredAndAbsentWhileStopped) {
    const Date at = dateFromSeconds(1'800'000'000);
    Watcher watcher({home}, {}, scope(), std::nullopt, [](std::vector<FileEvent>) {});
    EXPECT_EQ(watcher.resumePoint(at), std::nullopt);
    fake.current = 5000;
    EXPECT_EQ(watcher.start(), std::nullopt);
    // The service moves on from 5000 to 5005 without delivering anything. The resume point must
    // stay at 5000, because a replay from 5005 could skip events this watcher never received.
    fake.current = 5005;
    ASSERT_TRUE(watcher.resumePoint(at));
    EXPECT_EQ(watcher.resumePoint(at)->eventID, 5000u);
    EXPECT_EQ(watcher.resumePoint(at)->at, at);
    EXPECT_EQ(watcher.resumePoint(at)->volumes, Watcher::volumes({home}));

    fake.deliver(
        {{watched + "/a.pdf", kCreated | kFile, 6000}, {watched + "/b.pdf", kCreated | kFile, 6001}});
    // One delivery carried ids 6000 and 6001, and the later one becomes the resume point.
    EXPECT_EQ(watcher.resumePoint(at)->eventID, 6001u);
    watcher.stop();
    EXPECT_EQ(watcher.resumePoint(at), std::nullopt);

    // A refused start answers the error number and leaves the watcher as if it had never been
    // started, with no resume point.
    fake.refuse = true;
    Watcher refused({home}, {}, scope(), std::nullopt, [](std::vector<FileEvent>) {});
    EXPECT_EQ(refused.start(), EMFILE) << "the refusal is told";
    EXPECT_EQ(refused.resumePoint(at), std::nullopt);
}

TEST_F(WatcherTest, ReplayableRootsAreThoseOnTheSameVolumeWhileTheHistoryLasts) {
    const std::string a = dir.mkdirs("DriveA"), b = dir.mkdirs("DriveB"), gone = dir / "Unplugged";
    // Each folder's file system answers the UUID the test gives it.
    std::map<int, std::string> openPaths;
    std::map<std::string, std::uint8_t> uuidByte{{a, 0x11}, {b, 0x99}};
    sys::ScopedCalls calls;
    // Opens the folder for real and remembers its path by descriptor, because ioctl is given only
    // the descriptor. A descriptor number used again simply takes the newer path.
    calls->open = [&](const char* path, int flags, mode_t mode) {
        const int fd = sys::systemCalls().open(path, flags, mode);
        if (fd >= 0) openPaths[fd] = path;
        return fd;
    };
    calls->ioctl = [&](int fd, unsigned long, void* arg) {
        const auto found = uuidByte.find(openPaths[fd]);
        if (found == uuidByte.end()) {
            // ENOTTY is the usual answer for a request the file does not support, so a path
            // without a UUID here looks like a file system that has none to give.
            errno = ENOTTY;
            return -1;
        }
        // The answer is one length byte followed by sixteen UUID bytes, all the same here: 0x11
        // for DriveA and 0x99 for DriveB.
        auto* out = static_cast<__u8*>(arg);
        out[0] = 16;
        std::memset(out + 1, found->second, 16);
        return 0;
    };
    // Gives the 36-character text form with its four dashes. Sixteen bytes of 0x11 are written as
    // 32 ones, so uuid('1') is what DriveA answers.
    const auto uuid = [](char digit) {
        std::string s(36, digit);
        for (size_t dash : {8, 13, 18, 23})
            s[dash] = '-';
        return s;
    };
    // The folder that does not exist is left out of the map; it gets no empty entry.
    EXPECT_EQ(Watcher::volumes({a, b, gone}),
              (std::map<std::string, std::string>{{a, uuid('1')}, {b, uuid('9')}}));

    // B was a different drive when the point was taken; the unplugged one cannot be examined.
    const WatchResume resume{200, {{a, uuid('1')}, {b, uuid('2')}, {gone, uuid('3')}}, dateFromSeconds(0)};
    // The saved id 200 is not past the current 300, so the history can still reach it. DriveB now
    // answers nines where twos were saved, which leaves only DriveA.
    fake.current = 300;
    EXPECT_EQ(Watcher::replayable(resume, {b, gone, a}), std::vector<std::string>{a});
    // An id of 199, below the saved 200, means the numbering began anew, so even a matching volume
    // is not replayed.
    fake.current = 199; // the event history was reset since
    EXPECT_EQ(Watcher::replayable(resume, {a}), std::vector<std::string>{});
    fake.current = 300;
    fake.history = false; // as on Linux: nothing of past runs is kept
    EXPECT_EQ(Watcher::replayable(resume, {a}), std::vector<std::string>{});
}

TEST_F(WatcherTest, RootsAreTheHomeFolderThenTheWatchedFoldersOutsideItOnceEachInOrder) {
    // The name home-2 begins like home but is not inside it, so comparing bare prefixes would
    // wrongly leave it out.
    const std::string drive = dir.mkdirs("Data/In"), alpha = dir.mkdirs("Alpha"),
                      sibling = dir.mkdirs("home-2");
    ASSERT_EQ(::symlink(drive.c_str(), (dir / "In-link").c_str()), 0);
    const struct {
        std::vector<std::string> watched;
        std::vector<std::string> roots;
    } cases[] = {
        {{home + "/Downloads", home + "/Desktop", drive}, {home, drive}},
        {{home}, {home}},
        {{drive, dir / "In-link", alpha, sibling, home + "/Downloads/Sub"}, {home, alpha, drive, sibling}},
        {{}, {home}},
    };
    // In the third case the link and its target count once, the folder under home is covered by
    // home, and the rest come sorted by path: Alpha, Data/In, home-2.
    for (const auto& c : cases)
        EXPECT_EQ(Watcher::roots(home, c.watched), c.roots);

    // The exclusions are built from the path alone, so the home folder named here need not exist;
    // their order is checked as well.
    EXPECT_EQ(Watcher::defaultExclusions("/home/me"),
              (std::vector<std::string>{"/home/me/Library", "/home/me/.Trash", "/home/me/Applications",
                                        "/home/me/.cache", "/home/me/.npm", "/home/me/.cargo", "/home/me/go",
                                        "/home/me/.local"}));
}
