#include "Platform/System/PrivateFiles.h"

#include "Platform/System/FileReading.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/FileWriting.h"
#include "Platform/System/RandomUuid.h"
#include "Platform/System/Sys.h"
#include "Platform/System/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>

namespace lumaro::sys {
namespace {

constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kUuidLength = 36;

struct Split {
    std::string folder; // "." for a bare name
    std::string prefix; // the folder with its slash, empty for a bare name
    std::string name;
};

Split split(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    if (slash == std::string::npos) return {".", "", target};
    return {slash == 0 ? "/" : target.substr(0, slash), target.substr(0, slash + 1),
            target.substr(slash + 1)};
}

std::string temporaryName(std::string_view name, std::string_view uuid) {
    return "." + std::string(name) + "." + std::string(uuid) + std::string(kTemporarySuffix);
}

bool isUuidText(std::string_view text) {
    if (text.size() != kUuidLength) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

} // namespace

bool writeNewFile(const std::string& path, std::string_view bytes, mode_t mode) {
    auto& c = calls();
    UniqueFd fd(c.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode));
    if (!fd) return false;
    if (writeAll(fd.get(), bytes) && c.fsync(fd.get()) == 0 && fd.close() == 0) return true;
    const int error = errno;
    fd.reset();
    // O_EXCL made the file ours an instant ago.
    (void)c.unlink(path.c_str());
    errno = error;
    return false;
}

bool writePrivately(std::string_view bytes, const std::string& target) {
    const auto [folder, prefix, name] = split(target);
    const std::string temporary = prefix + temporaryName(name, randomUuidText());
    // Until the rename the old file stays whole: any failure up to it leaves only the temporary,
    // which goes.
    if (!writeNewFile(temporary, bytes, 0600)) return false;
    if (calls().rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        (void)calls().unlink(temporary.c_str());
        errno = error;
        return false;
    }
    // Make the rename itself durable, so that after a power cut the folder names the new file (or,
    // for the crash journal, still names an entry we wrote). The new bytes are already in place, so a
    // failure here costs at most the rename's durability and is not a failed write.
    (void)flushFolder(folder);
    return true;
}

void makePrivateFolder(const std::string& folder) {
    makeFolders(folder, 0700);
    (void)calls().chmod(folder.c_str(), 0700);
}

std::ptrdiff_t removeUnfinishedWrites(const std::string& target) {
    const Split where = split(target);
    auto& c = calls();
    UniqueFd dir(c.open(where.folder.c_str(), O_RDONLY | O_DIRECTORY, 0));
    if (!dir) return 0;
    const auto entries = readDirectory(dir.get());
    if (!entries) return 0;
    const std::string start = "." + where.name + ".";
    std::ptrdiff_t removed = 0;
    for (const DirectoryEntry& entry : *entries) {
        const std::string_view file = entry.name;
        if (file.size() != start.size() + kUuidLength + kTemporarySuffix.size() || !file.starts_with(start) ||
            !file.ends_with(kTemporarySuffix) || !isUuidText(file.substr(start.size(), kUuidLength)))
            continue;
        struct statx sx {};
        if (c.statx(dir.get(), entry.name.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, STATX_TYPE,
                    &sx) != 0 ||
            !(sx.stx_mask & STATX_TYPE) || !S_ISREG(sx.stx_mode))
            continue;
        if (c.unlinkat(dir.get(), entry.name.c_str(), 0) == 0) ++removed;
    }
    return removed;
}

} // namespace lumaro::sys
