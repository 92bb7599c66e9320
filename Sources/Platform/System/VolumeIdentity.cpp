/*
 * Finds a file system's UUID by asking the kernel first and searching the device links second. The
 * search turns the path's device number into a set of candidates, adding the device named by the
 * mount table, and looks for a link leading to one of them. Failure at a step of the search just
 * narrows it, and the final answer is nothing when no usable UUID turns up.
 */
#include "Platform/System/VolumeIdentity.h"

#include "Platform/System/FileContents.h"
#include "Platform/System/FileReading.h"
#include "Platform/System/Sys.h"
#include "Platform/System/UniqueFd.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <linux/types.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>

namespace lumaro::sys {
namespace {

// From the kernel's fs.h of 6.5 and later; older headers do not have them.
struct FsUuid {
    __u8 len;
    __u8 uuid[16];
};
// The request number includes the struct's size, 17 bytes, so the fields must keep their exact
// widths.
constexpr unsigned long kGetFsUuid = _IOR(0x15, 0, FsUuid);

// Flags of 0 make statx follow links, which matters for the by-uuid entries: the device behind the
// link is wanted.
std::optional<struct statx> statFollowing(const std::string& path) {
    struct statx sx {};
    if (calls().statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE, &sx) != 0) return std::nullopt;
    return sx;
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::optional<std::string> askFileSystem(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer, and O_NOCTTY keeps a
    // terminal from becoming ours. A path we may not open can still be resolved by the caller's
    // second way.
    UniqueFd fd(calls().open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY, 0));
    if (!fd) return std::nullopt;
    FsUuid answer{};
    if (calls().ioctl(fd.get(), kGetFsUuid, &answer) != 0) return std::nullopt;
    // Bounds the loop by the array, whatever length is reported.
    const size_t length = std::min<size_t>(answer.len, sizeof answer.uuid);
    std::string text;
    static constexpr char digits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < length; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 form; other lengths are written
        // without dashes.
        if (length == 16 && (i == 4 || i == 6 || i == 8 || i == 10)) text.push_back('-');
        text.push_back(digits[answer.uuid[i] >> 4]);
        text.push_back(digits[answer.uuid[i] & 0xF]);
    }
    return text;
}

// True for an empty string too.
bool isNil(const std::string& uuid) {
    return std::all_of(uuid.begin(), uuid.end(), [](char c) { return c == '0' || c == '-'; });
}

// mountinfo escapes space, tab, newline and backslash as three octal digits.
std::string unescapeMountField(std::string_view field) {
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
            octal(field[i + 3])) {
            // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space.
            out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                            (field[i + 3] - '0')));
            i += 3;
            continue;
        }
        out.push_back(field[i]);
    }
    return out;
}

} // namespace

std::optional<std::string> mountSource(std::string_view mountinfo, std::uint64_t device) {
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::istringstream lines{std::string(mountinfo)};
    for (std::string line; std::getline(lines, line);) {
        // id parent major:minor root mount-point options [optional fields...] - type source options
        std::istringstream fields(line);
        std::string id, parent, numbers;
        if (!(fields >> id >> parent >> numbers) || numbers != wanted) continue;
        // The number of optional fields varies, so the type and source are found by the lone "-"
        // before them.
        for (std::string field; fields >> field;) {
            if (field != "-") continue;
            std::string type, source;
            if (fields >> type >> source) return unescapeMountField(source);
            break;
        }
    }
    return std::nullopt;
}

std::optional<std::string> uuidLinkTo(const std::string& folder, const std::set<std::uint64_t>& devices) {
    UniqueFd fd(calls().open(folder.c_str(), O_RDONLY | O_DIRECTORY, 0));
    if (!fd) return std::nullopt;
    const auto entries = readDirectory(fd.get());
    if (!entries) return std::nullopt;
    for (const auto& entry : *entries) {
        const auto target = statFollowing(folder + "/" + entry.name);
        // Skips dangling links and entries that are not block devices.
        if (!target || !S_ISBLK(target->stx_mode)) continue;
        // Compares the number of the device the link leads to (rdev), not of the file system
        // holding the node.
        if (devices.count(makedev(target->stx_rdev_major, target->stx_rdev_minor))) return upper(entry.name);
    }
    return std::nullopt;
}

std::optional<std::string> volumeUUID(const std::string& path) {
    const auto examined = statFollowing(path);
    if (!examined) return std::nullopt;
    std::optional<std::string> uuid = askFileSystem(path);
    if (!uuid) {
        const std::uint64_t device = makedev(examined->stx_dev_major, examined->stx_dev_minor);
        // A block file system's device number is its device's; btrfs and others use an anonymous
        // number, and then the mount source names the device.
        std::set<std::uint64_t> devices{device};
        if (const auto mountinfo = readContents("/proc/self/mountinfo")) {
            if (const auto source = mountSource(*mountinfo, device)) {
                // A source such as "tmpfs" is no device path, and this check leaves it out.
                if (const auto sx = statFollowing(*source); sx && S_ISBLK(sx->stx_mode))
                    devices.insert(makedev(sx->stx_rdev_major, sx->stx_rdev_minor));
            }
        }
        uuid = uuidLinkTo("/dev/disk/by-uuid", devices);
    }
    if (!uuid || uuid->empty() || isNil(*uuid)) return std::nullopt;
    return uuid;
}

} // namespace lumaro::sys
