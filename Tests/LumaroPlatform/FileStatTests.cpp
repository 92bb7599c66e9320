/*
 * Checks how a file is examined and then removed by identity, against real files in a temporary
 * folder. The number test feeds in fixed inode and birth time pairs, the stat tests read paths
 * with and without following links, and the removal test takes an identity from statAt and hands
 * it to unlinkIfSame.
 */
#include "Platform/System/FileRemoval.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/Sys.h"
#include "Platform/System/UniqueFd.h"
#include "Support/TempDir.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace lumaro;

TEST(FileStat, FileNumberIsStableForAFileAndDiffersForASuccessorOnTheSameInode) {
    const timespec born{1'700'000'000, 5};
    // One nanosecond after born, which must be enough to tell apart two files with the same inode
    // number.
    const timespec later{1'700'000'000, 6};
    EXPECT_EQ(sys::fileNumber(42, born), sys::fileNumber(42, born));
    EXPECT_NE(sys::fileNumber(42, born), sys::fileNumber(42, later));
    EXPECT_LT(sys::fileNumber(42, born), 1ull << 63);
    // Without a birth time the number is the inode itself, cut to 63 bits: 42 stays 42, and 64 set
    // bits become 2^63 - 1.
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
    // Set up once the file exists, so the failure comes from the faked statx and not from a
    // missing file.
    sys::ScopedCalls scoped;
    scoped->statx = [](int, const char*, int, unsigned, struct statx*) {
        errno = EIO;
        return -1;
    };
    EXPECT_FALSE(sys::statPath(file));
}

// Removal by identity: only the file that was examined, never a successor under its name or a link.
TEST(FileStat, UnlinkIfSameRemovesOnlyTheFileItNames) {
    test::TempDir dir;
    const sys::UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);
    const auto first = sys::statAt(folder.get(), "a.txt");
    EXPECT_FALSE(first);
    dir.write("a.txt", "first");
    const auto identity = sys::statAt(folder.get(), "a.txt")->identity();
    EXPECT_EQ(identity, sys::statPath(dir / "a.txt")->identity());

    // A successor under the name stays.
    std::filesystem::rename(dir / "a.txt", dir / "kept.txt");
    // kept.txt still holds the first inode, so this new file is sure to get another one.
    dir.write("a.txt", "second");
    EXPECT_FALSE(sys::unlinkIfSame(folder.get(), "a.txt", identity));
    // The link leads to the very file whose identity is asked for, so a check that followed links
    // would match it.
    ASSERT_EQ(::symlink("kept.txt", (dir / "link").c_str()), 0);
    EXPECT_FALSE(sys::unlinkIfSame(folder.get(), "link", identity)) << "a link is not what it leads to";
    EXPECT_TRUE(std::filesystem::exists(dir / "a.txt"));

    EXPECT_TRUE(sys::unlinkIfSame(folder.get(), "kept.txt", identity));
    EXPECT_FALSE(std::filesystem::exists(dir / "kept.txt"));
    EXPECT_FALSE(sys::unlinkIfSame(AT_FDCWD, dir / "kept.txt", identity)) << "nothing there";
}
