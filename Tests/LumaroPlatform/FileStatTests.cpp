#include "Platform/System/FileStat.h"
#include "Platform/System/Sys.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace lumaro;

TEST(FileStat, FileNumberIsStableForAFileAndDiffersForASuccessorOnTheSameInode) {
    const timespec born{1'700'000'000, 5};
    const timespec later{1'700'000'000, 6};
    EXPECT_EQ(sys::fileNumber(42, born), sys::fileNumber(42, born));
    EXPECT_NE(sys::fileNumber(42, born), sys::fileNumber(42, later));
    EXPECT_LT(sys::fileNumber(42, born), 1ull << 63);
    EXPECT_EQ(sys::fileNumber(42, std::nullopt), 42u);
    EXPECT_EQ(sys::fileNumber(~0ull, std::nullopt), (1ull << 63) - 1);
}

TEST(FileStat, ReadsTypeSizeAndIdentityWithoutFollowingLinks) {
    test::TempDir dir;
    const auto file = dir.write("a.txt", "hello");
    ASSERT_EQ(::symlink(file.c_str(), (dir / "link").c_str()), 0);

    const auto s = sys::statPath(file);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->isRegular());
    EXPECT_EQ(s->size, 5);
    EXPECT_NE(s->fileID, 0u);
    EXPECT_NE(s->device, 0u);
    EXPECT_EQ(sys::statPath(file)->fileID, s->fileID);

    EXPECT_EQ(sys::statPath(dir / "link")->type, sys::FileStat::Type::symlink);
    EXPECT_EQ(sys::statPath(dir / "link", true)->fileID, s->fileID);
    EXPECT_TRUE(sys::statPath(dir.path())->isDirectory());
    EXPECT_FALSE(sys::statPath(dir / "missing"));
}

TEST(FileStat, AFailingCallIsSeenThroughTheSeam) {
    test::TempDir dir;
    const auto file = dir.write("a.txt", "x");
    sys::ScopedCalls scoped;
    scoped->statx = [](int, const char*, int, unsigned, struct statx*) {
        errno = EIO;
        return -1;
    };
    EXPECT_FALSE(sys::statPath(file));
}
