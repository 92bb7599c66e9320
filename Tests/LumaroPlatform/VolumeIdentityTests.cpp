/*
 * Checks the ways a mounted volume gets its identity: a UUID answered by the file system, the
 * mount source found by device number, and a link named after a UUID that leads to a block device.
 * The first is tested with a fake ioctl, the second with a fixed text, the third with real links
 * in a temporary folder. The link test needs a block device under /dev and is skipped without one.
 */
#include "Platform/System/Sys.h"
#include "Platform/System/VolumeIdentity.h"
#include "Support/TempDir.h"

#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <linux/types.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace lumaro;
using namespace lumaro::sys;

TEST(VolumeIdentity, FileSystemAnswerIsWrittenUpperCaseAndTheNilUuidNamesNoVolume) {
    test::TempDir dir;
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::optional<std::string> expected;
    } cases[] = {
        {{0x0b, 0x3e, 0x1c, 0x2a, 0x11, 0x11, 0x4a, 0x4a, 0x8b, 0x8b, 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc},
         "0B3E1C2A-1111-4A4A-8B8B-123456789ABC"},
        {std::vector<std::uint8_t>(16, 0), std::nullopt},
        {{0x6a, 0x2f, 0x11, 0xc4}, "6A2F11C4"},
    };
    for (const auto& c : cases) {
        ScopedCalls fake;
        // Fills the caller's buffer as the code under test expects it: the length in the first
        // byte, the identifier after it. Sixteen bytes come out as a dashed UUID, four as plain
        // "6A2F11C4".
        fake->ioctl = [&](int, unsigned long, void* arg) {
            auto* out = static_cast<__u8*>(arg);
            out[0] = static_cast<__u8>(c.bytes.size());
            std::memcpy(out + 1, c.bytes.data(), c.bytes.size());
            return 0;
        };
        EXPECT_EQ(volumeUUID(dir.path()), c.expected);
    }
    // The fake ended with the loop's scope, so this asks about a path that does not exist with the
    // real calls in place.
    EXPECT_EQ(volumeUUID(dir / "missing"), std::nullopt);
}

TEST(VolumeIdentity, MountSourceIsFoundByDeviceNumber) {
    // The third field is the device's major:minor number, and the source stands after the lone
    // dash and the file system type. Optional fields such as shared:40 make the dash's position
    // vary, and \040 is an octal escape for a space.
    const std::string mountinfo =
        "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
        "27 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
        "88 27 8:17 / /media/me/My\\040Disk rw,nosuid shared:40 master:2 - vfat /dev/disk\\040one rw\n"
        "90 27 0:45 / /home rw - btrfs /dev/nvme0n1p3 rw,subvol=/home\n";
    EXPECT_EQ(mountSource(mountinfo, makedev(8, 2)), "/dev/sda2");
    EXPECT_EQ(mountSource(mountinfo, makedev(8, 17)), "/dev/disk one");
    EXPECT_EQ(mountSource(mountinfo, makedev(0, 45)), "/dev/nvme0n1p3");
    EXPECT_EQ(mountSource(mountinfo, makedev(8, 3)), std::nullopt);
}

TEST(VolumeIdentity, UuidLinkLeadsToTheBlockDevice) {
    std::string device;
    struct stat st {};
    if (DIR* dev = ::opendir("/dev")) {
        while (const dirent* entry = ::readdir(dev)) {
            const std::string path = std::string("/dev/") + entry->d_name;
            // Leaving the loop here keeps this device's data in st, whose st_rdev is compared
            // below.
            if (::stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
                device = path;
                break;
            }
        }
        ::closedir(dev);
    }
    if (device.empty()) GTEST_SKIP() << "no block device visible here";

    test::TempDir byUuid;
    ASSERT_EQ(::symlink("/dev/null", (byUuid / "1111-2222").c_str()), 0);
    ASSERT_EQ(::symlink(device.c_str(), (byUuid / "2f4c1e0a-9b7d-4e52-a1c3-5d6e7f809a1b").c_str()), 0);
    // The link to /dev/null is a character device and must not match. The lower-case link name
    // comes back in upper case.
    EXPECT_EQ(uuidLinkTo(byUuid.path(), {makedev(1, 1), st.st_rdev}), "2F4C1E0A-9B7D-4E52-A1C3-5D6E7F809A1B");
    EXPECT_EQ(uuidLinkTo(byUuid.path(), {makedev(1, 1)}), std::nullopt);
    EXPECT_EQ(uuidLinkTo(byUuid / "missing", {st.st_rdev}), std::nullopt);
}
