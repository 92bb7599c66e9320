/*
 * Turns statx answers into FileStat values. The three lookups differ in how they name the file and
 * whether they follow a final link; they ask for the same fields and share one conversion. That
 * conversion derives the file number from inode and birth time, so a file gets the same number
 * whichever lookup found it.
 */
#include "Platform/System/FileStat.h"

#include "Platform/System/Sys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace lumaro::sys {
namespace {

constexpr std::uint64_t kBelow63 = 0x7FFF'FFFF'FFFF'FFFFull;

// Each step can be undone (an addition, a xor with a shifted copy, a product with an odd number),
// so two different inputs never give the same 64-bit result.
std::uint64_t splitmix(std::uint64_t x) {
    x += 0x9E37'79B9'7F4A'7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58'476D'1CE4'E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D0'49BB'1331'11EBull;
    return x ^ (x >> 31);
}

timespec toTimespec(const struct statx_timestamp& t) {
    timespec ts{};
    ts.tv_sec = t.tv_sec;
    ts.tv_nsec = t.tv_nsec;
    return ts;
}

FileStat fromStatx(const struct statx& sx) {
    FileStat s;
    // The mask tells which fields the file system filled. A field tested here and found missing
    // keeps its FileStat default, so without an inode `fileID` stays 0.
    if (sx.stx_mask & STATX_TYPE) {
        switch (sx.stx_mode & S_IFMT) {
        case S_IFREG:
            s.type = FileStat::Type::regular;
            break;
        case S_IFDIR:
            s.type = FileStat::Type::directory;
            break;
        case S_IFLNK:
            s.type = FileStat::Type::symlink;
            break;
        default:
            s.type = FileStat::Type::other;
            break;
        }
    }
    std::optional<timespec> born;
    if (sx.stx_mask & STATX_BTIME) born = toTimespec(sx.stx_btime);
    if (sx.stx_mask & STATX_INO) {
        s.fileID = fileNumber(sx.stx_ino, born);
    }
    s.born = born;
    s.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
#ifdef STATX_MNT_ID
    if (sx.stx_mask & STATX_MNT_ID) s.mountID = sx.stx_mnt_id;
#endif
    if (sx.stx_mask & STATX_SIZE) s.size = static_cast<std::int64_t>(sx.stx_size);
    s.mode = sx.stx_mode;
    s.owner = sx.stx_uid;
    s.linkCount = sx.stx_nlink;
    s.modified = toTimespec(sx.stx_mtime);
    s.changed = toTimespec(sx.stx_ctime);
    s.accessed = toTimespec(sx.stx_atime);
    // A clear attribute bit means something only where the attributes mask says the file system
    // reports that attribute.
    s.immutable =
        (sx.stx_attributes_mask & STATX_ATTR_IMMUTABLE) && (sx.stx_attributes & STATX_ATTR_IMMUTABLE);
    s.appendOnly = (sx.stx_attributes_mask & STATX_ATTR_APPEND) && (sx.stx_attributes & STATX_ATTR_APPEND);
    return s;
}

constexpr unsigned kMask = STATX_BASIC_STATS | STATX_BTIME
#ifdef STATX_MNT_ID
                           | STATX_MNT_ID
#endif
    ;

} // namespace

std::uint64_t fileNumber(std::uint64_t inode, const std::optional<timespec>& born) {
    if (!born) return inode & kBelow63;
    // 2 s and 5 ns give 2'000'000'005. The sum is unsigned, so a birth before 1970 wraps instead
    // of overflowing.
    const auto nanos = static_cast<std::uint64_t>(born->tv_sec) * 1'000'000'000ull +
                       static_cast<std::uint64_t>(born->tv_nsec);
    // The time is scrambled before it meets the inode. With a bare xor, inode 5 born at 6 and
    // inode 6 born at 5 would both give 3.
    const std::uint64_t mixed = splitmix(inode ^ splitmix(nanos)) & kBelow63;
    return mixed == 0 ? 1 : mixed; // 0 means "no number" to the callers
}

std::optional<FileStat> statPath(const std::string& path, bool followLinks) {
    struct statx sx {};
    const int flags = AT_STATX_SYNC_AS_STAT | (followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
    if (calls().statx(AT_FDCWD, path.c_str(), flags, kMask, &sx) != 0) return std::nullopt;
    return fromStatx(sx);
}

std::optional<FileStat> statAt(int folder, const std::string& name) {
    struct statx sx {};
    if (calls().statx(folder, name.c_str(), AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW, kMask, &sx) != 0)
        return std::nullopt;
    return fromStatx(sx);
}

std::optional<FileStat> statFd(int fd) {
    struct statx sx {};
    if (calls().statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, kMask, &sx) != 0) return std::nullopt;
    return fromStatx(sx);
}

} // namespace lumaro::sys
