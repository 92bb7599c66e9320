/*
 * Covers how facts about a downloaded file are gathered: identity, size, kind, sources and arrival
 * time. Reading looks at the path by name first, opens it only if it is a regular file, and takes
 * the rest through that one descriptor, so the facts stay together even if the name is given to
 * another file. Sources and the screenshot mark come from extended attributes, and tests that need
 * them are skipped where the file system takes none. System calls are wrapped to observe or
 * disturb a read. The remaining tests check the host derived from the sources and the strict JSON
 * form.
 */
#include "LumaroCore/Common/Json.h"
#include "LumaroCore/Facts/FileFacts.h"
#include "LumaroCore/Facts/Xattr.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/PropertyList.h"
#include "Platform/System/Sys.h"
#include "Platform/System/UniqueFd.h"
#include "Support/TempDir.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

using namespace lumaro;

namespace {

// Flags of 0 create the attribute or replace it. False is an expected answer on file systems
// without user attributes, which is why callers try one attribute first and skip the test if it
// fails.
bool setAttr(const std::string& path, const char* name, const std::vector<std::uint8_t>& value) {
    return ::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}
// The characters are stored without a terminating null.
bool setAttr(const std::string& path, const char* name, const std::string& value) {
    return setAttr(path, name, std::vector<std::uint8_t>(value.begin(), value.end()));
}

// Handed to each read as the arrival time, which is then reported as given and not taken from the
// file.
const Date kNow = dateFromSeconds(1'800'000'000);

} // namespace

TEST(FileFactsRead, ARegularFileGivesItsFactsAndAnythingElseGivesNothing) {
    test::TempDir dir;
    // The capital extension shows that ext() is lower-cased while name() keeps the spelling on
    // disk.
    const auto file = dir.write("Report.PDF", "12345");
    ASSERT_EQ(::symlink(file.c_str(), (dir / "link.pdf").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);

    const auto facts = FileFacts::read(file, kNow);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->path, file);
    EXPECT_NE(facts->fileID, 0u);
    EXPECT_EQ(facts->size, 5);
    EXPECT_EQ(facts->kind, FileKind::document);
    EXPECT_TRUE(facts->whereFrom.empty());
    EXPECT_EQ(facts->arrivedAt, kNow);
    EXPECT_EQ(facts->name(), "Report.PDF");
    EXPECT_EQ(facts->ext(), "pdf");
    EXPECT_EQ(facts->stem(), "Report");
    EXPECT_EQ(FileFacts::read(file, kNow)->fileID, facts->fileID) << "the identity is stable";

    EXPECT_FALSE(FileFacts::read(dir.path(), kNow)) << "a folder";
    // The link leads to a file that reads well on its own, so the refusal is about the link
    // itself.
    EXPECT_FALSE(FileFacts::read(dir / "link.pdf", kNow)) << "a symbolic link";
    EXPECT_FALSE(FileFacts::read(dir / "pipe", kNow)) << "a FIFO";
    EXPECT_FALSE(FileFacts::read(dir / "missing.pdf", kNow));
    EXPECT_FALSE(isDataless(file));
}

// One descriptor per regular file, opened so that nothing it leads to can hold us or be taken: never
// through a link, non-blocking, no controlling terminal. A FIFO or a device is not even opened: that
// alone would release a writer waiting at the FIFO's end, or act on the device.
TEST(FileFactsRead, OnlyARegularFileIsOpenedAndOnceWithoutBlockingOrFollowing) {
    test::TempDir dir;
    const auto file = dir.write("notes.txt", "abc");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::vector<int> opens;
    int attributeReads = 0;
    sys::ScopedCalls calls;
    // The wrappers note the call and pass it on to the real one, so reading works as usual while
    // it is watched.
    calls->open = [&opens, real = sys::systemCalls().open](const char* path, int flags, mode_t mode) {
        opens.push_back(flags);
        return real(path, flags, mode);
    };
    calls->fgetxattr = [&attributeReads, real = sys::systemCalls().fgetxattr](int fd, const char* name,
                                                                               void* value, size_t size) {
        ++attributeReads;
        return real(fd, name, value, size);
    };
    calls->flistxattr = [&attributeReads, real = sys::systemCalls().flistxattr](int fd, char* list, size_t size) {
        ++attributeReads;
        return real(fd, list, size);
    };
    // The pipe and the device go first because the counters are shared: both must still be at zero
    // before the regular file raises them.
    EXPECT_FALSE(FileFacts::read(dir / "pipe", kNow));
    EXPECT_FALSE(FileFacts::read("/dev/null", kNow));
    EXPECT_EQ(attributeReads, 0) << "a FIFO or a device was read";
    EXPECT_TRUE(opens.empty()) << "a FIFO or a device was opened";
    EXPECT_TRUE(FileFacts::read(file, kNow));
    EXPECT_GT(attributeReads, 0);
    ASSERT_EQ(opens.size(), 1u) << "one open per file";
    for (const int flags : opens) {
        // Masking and comparing with the full set demands all three flags together and leaves
        // others, such as the access mode, free.
        EXPECT_EQ(flags & (O_NOFOLLOW | O_NONBLOCK | O_NOCTTY), O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    }
}

TEST(FileFactsRead, DownloadSourcesComeFromTheDesktopAttributesInUrlThenPageOrder) {
    test::TempDir dir;
    const auto file = dir.write("tool.zip");
    // The page is written before the address, so the order expected below can't come from the
    // order of writing.
    if (!setAttr(file, Xattr::referrerURL, "https://www.example.co.uk/downloads")) {
        GTEST_SKIP() << "this file system takes no user attributes";
    }
    ASSERT_TRUE(setAttr(file, Xattr::originURL, "https://cdn.files.net/tool.zip"));
    // Present too, but the desktop's own attributes take precedence.
    ASSERT_TRUE(
        setAttr(file, Xattr::whereFromsList, sys::PropertyList::binaryStringArray({"https://other.org/x"})));

    const auto facts = FileFacts::read(file, kNow);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->whereFrom, (std::vector<std::string>{"https://cdn.files.net/tool.zip",
                                                          "https://www.example.co.uk/downloads"}));
    EXPECT_EQ(facts->sourceHost(), "example.co.uk") << "the page decides";

    // With neither desktop attribute present, the list is used, and its own order is kept.
    const auto copied = dir.write("copied.zip");
    ASSERT_TRUE(
        setAttr(copied, Xattr::whereFromsList,
                sys::PropertyList::binaryStringArray({"https://dl.site.com/a.zip", "https://site.com/"})));
    EXPECT_EQ(FileFacts::read(copied, kNow)->whereFrom,
              (std::vector<std::string>{"https://dl.site.com/a.zip", "https://site.com/"}));

    const auto broken = dir.write("broken.zip");
    ASSERT_TRUE(setAttr(broken, Xattr::whereFromsList, std::string("garbage")));
    // An attribute that can't be decoded costs only the sources; the rest of the facts are still
    // returned.
    EXPECT_TRUE(FileFacts::read(broken, kNow)->whereFrom.empty());
}

// The attributes a file holds are listed once and only those are read: a file holding none of ours
// costs one call, not one per attribute. Should the list not come, each attribute is still tried.
TEST(FileFactsRead, OnlyTheAttributesAFileHoldsAreRead) {
    test::TempDir dir;
    const auto download = dir.write("tool.zip");
    if (!setAttr(download, Xattr::originURL, "https://cdn.files.net/tool.zip")) {
        GTEST_SKIP() << "this file system takes no user attributes";
    }
    ASSERT_TRUE(setAttr(download, Xattr::referrerURL, "https://files.net/"));
    // An attribute of no interest here, which must not be read when the list shows it.
    ASSERT_TRUE(setAttr(download, "user.other", std::string("kept by another program")));
    const auto captured = dir.write("IMG_0002.png");
    ASSERT_TRUE(setAttr(captured, Xattr::screenCapture, sys::PropertyList::binaryBoolean(true)));
    const auto plain = dir.write("plain.pdf");

    for (const bool listable : {true, false}) {
        std::vector<std::string> reads;
        sys::ScopedCalls calls;
        calls->fgetxattr = [&reads, real = sys::systemCalls().fgetxattr](int fd, const char* name, void* value,
                                                                         size_t size) {
            reads.emplace_back(name);
            return real(fd, name, value, size);
        };
        if (!listable) {
            // ERANGE is what flistxattr gives when the list does not fit the buffer. The facts
            // must come out the same without the list, only at the price of more reads.
            calls->flistxattr = [](int, char*, size_t) -> ssize_t {
                errno = ERANGE;
                return -1;
            };
        }
        const std::vector<std::string> sources{"https://cdn.files.net/tool.zip", "https://files.net/"};
        EXPECT_EQ(FileFacts::read(download, kNow)->whereFrom, sources) << listable;
        EXPECT_EQ(FileFacts::read(captured, kNow)->kind, FileKind::screenshot) << listable;
        EXPECT_TRUE(FileFacts::read(plain, kNow)->whereFrom.empty()) << listable;
        // The names follow the order in which the files are read: two for the download, one for
        // the capture and none for plain.pdf. whereFromsList is held by none of them and so must
        // not show up.
        const std::vector<std::string> listed{Xattr::originURL, Xattr::referrerURL, Xattr::screenCapture};
        if (listable) {
            EXPECT_EQ(reads, listed) << "only the attributes held";
        } else {
            // The download takes three reads, as its two desktop attributes already give the
            // sources and whereFromsList is not needed. The other two files have neither, so all
            // four attributes are tried on each.
            EXPECT_EQ(reads.size(), 3u + 4u + 4u) << "every attribute of every file tried";
        }
    }
}

TEST(FileFactsRead, TheScreenCaptureAttributeAndTheNameDecideScreenshots) {
    test::TempDir dir;
    const auto flagged = dir.write("IMG_0001.png");
    if (!setAttr(flagged, Xattr::screenCapture, sys::PropertyList::binaryBoolean(true))) {
        GTEST_SKIP() << "this file system takes no user attributes";
    }
    const auto notPlist = dir.write("notes.txt");
    // The value is plain text, not a property list, yet its presence still marks the file, even
    // one named notes.txt.
    ASSERT_TRUE(setAttr(notPlist, Xattr::screenCapture, std::string("yes")));
    const auto falseButNamed = dir.write("Screen Shot 2024-01-01 at 09.00.00.png");
    ASSERT_TRUE(setAttr(falseButNamed, Xattr::screenCapture, sys::PropertyList::binaryBoolean(false)));
    const auto falseFlag = dir.write("photo.png");
    ASSERT_TRUE(setAttr(falseFlag, Xattr::screenCapture, sys::PropertyList::binaryBoolean(false)));
    const auto named = dir.write("Screenshot 2026-03-04 at 11.12.13.png");
    const auto noSpace = dir.write("Screenshot.png");

    struct Case {
        std::string path;
        FileKind expected;
    };
    // A false attribute does not overrule the name: “Screen Shot 2024-01-01 …” remains a
    // screenshot, while photo.png with the same attribute is an image. The bare “Screenshot.png”
    // has nothing after the word and is an image too.
    const Case cases[] = {
        {flagged, FileKind::screenshot},       {notPlist, FileKind::screenshot},
        {falseButNamed, FileKind::screenshot}, {falseFlag, FileKind::image},
        {named, FileKind::screenshot},         {noSpace, FileKind::image},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileFacts::read(c.path, kNow)->kind, c.expected) << c.path;
    // Asks for the attribute alone through an open descriptor. The name plays no part here, so the
    // file that is a screenshot by name only gives false.
    const auto isScreenCapture = [](const std::string& path) {
        const sys::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        return Xattr::isScreenCapture(fd.get());
    };
    EXPECT_TRUE(isScreenCapture(notPlist));
    EXPECT_FALSE(isScreenCapture(falseFlag));
    EXPECT_FALSE(isScreenCapture(named));
}

// A download replaced by another of the same name while its facts are read: the number, the size and
// the sources all belong to one of the two, never a mix.
TEST(FileFactsRead, FactsOfAFileReplacedMidwayAreAllOfOneFile) {
    test::TempDir dir;
    // The two contents differ in length, 14 bytes against 27, so the size alone reveals which file
    // was read.
    const auto file = dir.write("setup.zip", "first download");
    if (!setAttr(file, Xattr::originURL, "https://first.example/setup.zip")) {
        GTEST_SKIP() << "this file system takes no user attributes";
    }
    const auto second = dir.write(".second", "the second download, longer");
    ASSERT_TRUE(setAttr(second, Xattr::originURL, "https://second.example/setup.zip"));
    // Taken before the swap, since afterwards the path leads to the second file's number.
    const auto first = sys::statPath(file, false);
    ASSERT_TRUE(first);

    sys::ScopedCalls calls;
    bool replaced = false;
    // The real call runs before the rename, so its answer still describes the first file; whatever
    // is looked up by name after that would reach the second. AT_EMPTY_PATH marks a look at the
    // open descriptor, and the flag keeps the rename to a single time.
    calls->statx = [&](int dirfd, const char* path, int flags, unsigned mask, struct statx* out) {
        const int result = sys::systemCalls().statx(dirfd, path, flags, mask, out);
        // Replaced once the file is held: the look by name before it only decides whether to open.
        if (!replaced && (flags & AT_EMPTY_PATH)) replaced = ::rename(second.c_str(), file.c_str()) == 0;
        return result;
    };
    const auto facts = FileFacts::read(file, kNow);
    // Without this, a read that never made that statx call would pass with no replacement having
    // taken place.
    ASSERT_TRUE(replaced);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->fileID, first->fileID);
    EXPECT_EQ(facts->size, std::int64_t(std::string("first download").size()));
    EXPECT_EQ(facts->whereFrom, std::vector<std::string>{"https://first.example/setup.zip"});
}

TEST(FileFacts, SourceHostTakesThePageThenTheUrlAndOnlyHttp) {
    struct Case {
        std::vector<std::string> sources;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{"https://www.github.com/owner/repo"}, "github.com"},
        {{"https://objects.githubusercontent.com/x", "https://github.com/owner"}, "github.com"},
        {{"https://files.example.com/a.zip", "about:blank"}, "example.com"},
        {{"ftp://mirror.org/a.iso"}, std::nullopt},
        {{"HTTPS://caps.example.com/"}, std::nullopt},
        {{"http:///no-host"}, std::nullopt},
        {{"https://user:pw@Shop.Example.COM:8443/a"}, "example.com"},
        {{"https://a.example.com/", "not a url", "https://third.org"}, "example.com"},
        {{"file:///home/me/a.zip", "data:text/plain,hi"}, std::nullopt},
        {{"http://127.0.0.1:8000/a.zip"}, "127.0.0.1"},
        {{"http://[::1]:8000/a.zip", "http://[::1]:8000/"}, "::1"},
        {{"https://[2001:DB8::7]/a.zip"}, "2001:db8::7"},
    };
    for (const auto& c : cases) {
        FileFacts f;
        f.whereFrom = c.sources;
        EXPECT_EQ(f.sourceHost(), c.expected) << (c.sources.empty() ? "(none)" : c.sources.front());
    }
}

TEST(FileFacts, JsonFormHasTheSixKeysAllRequired) {
    // This fileID is above the signed 64-bit limit and no multiple of 2048, the spacing of doubles
    // of that size. Passing it through either type would change it.
    FileFacts f{"/home/me/Downloads/a.zip", 18'446'744'073'709'551'000ull, 123,
                FileKind::archive,          {"https://x.org/a.zip"},       dateFromSeconds(1'700'000'000)};
    const Json j = f;
    EXPECT_EQ(j, Json::parse(R"({"path":"/home/me/Downloads/a.zip","fileID":18446744073709551000,"size":123,
        "kind":"archive","whereFrom":["https://x.org/a.zip"],"arrivedAt":"2023-11-14T22:13:20Z"})"));
    EXPECT_EQ(j.get<FileFacts>(), f);

    for (const char* key : {"path", "fileID", "size", "kind", "whereFrom", "arrivedAt"}) {
        // Each pass erases from a fresh copy, so exactly one key is missing at a time. An absent
        // whereFrom is an error and does not read as an empty list.
        Json missing = j;
        missing.erase(key);
        EXPECT_THROW((void)missing.get<FileFacts>(), DecodeError) << key;
    }
    Json wrong = j;
    // One element of the wrong type refuses the whole list; it is not skipped.
    wrong["whereFrom"] = Json::array({"ok", 3});
    EXPECT_THROW((void)wrong.get<FileFacts>(), DecodeError);
    // Starting again from the valid form leaves the date as the only fault. Its fraction of a
    // second is refused just as Iso8601::parse refuses it.
    wrong = j;
    wrong["arrivedAt"] = "2023-11-14T22:13:20.5Z";
    EXPECT_THROW((void)wrong.get<FileFacts>(), DecodeError);
}
