#include "LumaroCore/Facts/FileFacts.h"

#include "LumaroCore/Common/Json.h"
#include "LumaroCore/Common/Text.h"
#include "LumaroCore/Facts/Domain.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Facts/Screenshots.h"
#include "LumaroCore/Facts/Xattr.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/Sys.h"
#include "Platform/System/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>

namespace lumaro {

std::string FileFacts::name() const {
    return Paths::lastComponent(path);
}

std::string FileFacts::ext() const {
    return Text::lowercased(Paths::extension(name()));
}

std::string FileFacts::stem() const {
    return std::string(Paths::stem(name()));
}

std::optional<std::string> FileFacts::sourceHost() const {
    if (whereFrom.empty()) return std::nullopt;
    std::vector<const std::string*> candidates;
    if (whereFrom.size() == 1) {
        candidates = {&whereFrom[0]};
    } else {
        candidates = {&whereFrom[1], &whereFrom[0]};
    }
    for (const std::string* candidate : candidates) {
        if (!candidate->starts_with("http")) continue;
        const std::string host = Domain::urlHost(*candidate);
        if (host.empty()) continue;
        return Domain::registrable(host);
    }
    return std::nullopt;
}

std::optional<FileFacts> FileFacts::read(const std::string& path, Date now) {
    std::optional<sys::FileStat> look;
    return read(AT_FDCWD, path, path, now, look);
}

std::optional<FileFacts> FileFacts::read(int folder, const std::string& name, const std::string& path,
                                         Date now, std::optional<sys::FileStat>& look) {
    // Every fact comes through one descriptor: a download renamed or replaced meanwhile cannot lend
    // its attributes to another file's number and size. Opened straight for reading: never through a
    // link, non-blocking so a FIFO cannot hold us, and without taking a terminal.
    // Only what the name shows as a regular file is opened at all: opening a FIFO would let a writer
    // waiting at its end go on to a broken pipe, and opening a device can act on it.
    look = sys::statAt(folder, name);
    if (!look || !look->isRegular()) return std::nullopt;
    auto& c = sys::calls();
    const auto open = [&](int flags) {
        return sys::UniqueFd(folder == AT_FDCWD ? c.open(name.c_str(), flags, 0)
                                                : c.openat(folder, name.c_str(), flags, 0));
    };
    sys::UniqueFd fd = open(O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // A file we may not read still has a number and a size, and no attributes we could read anyway.
    if (!fd && errno == EACCES) fd = open(O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (!fd) return std::nullopt;
    const auto stat = sys::statFd(fd.get());
    if (!stat || !stat->isRegular()) return std::nullopt;
    if (isDataless(path)) return std::nullopt;

    FileFacts facts;
    facts.path = path;
    facts.fileID = stat->fileID;
    facts.size = stat->size;
    const Xattr::Held held(fd.get());
    facts.whereFrom = Xattr::whereFroms(fd.get(), held);
    const std::string fileName = Paths::lastComponent(path);
    const bool flagged = Xattr::isScreenCapture(fd.get(), held);
    facts.kind = FileKind::of(fileName, flagged || Screenshots::looksLikeScreenshotName(fileName));
    facts.arrivedAt = now;
    return facts;
}

bool isDataless(const std::string&) {
    return false;
}

void to_json(nlohmann::json& j, const FileFacts& f) {
    j = Json{{"path", f.path}, {"fileID", f.fileID},       {"size", f.size},
             {"kind", f.kind}, {"whereFrom", f.whereFrom}, {"arrivedAt", dateJson(f.arrivedAt)}};
}

void from_json(const nlohmann::json& j, FileFacts& f) {
    f.path = jsonRequire<std::string>(j, "path");
    f.fileID = jsonRequire<std::uint64_t>(j, "fileID");
    f.size = jsonRequire<std::int64_t>(j, "size");
    f.kind = jsonRequire<FileKind>(j, "kind");
    const auto sources = jsonField<Json>(j, "whereFrom");
    auto list = sources ? JsonValue::arrayOf<std::string>(*sources) : std::nullopt;
    if (!list) throw DecodeError("missing or invalid \"whereFrom\"");
    f.whereFrom = std::move(*list);
    f.arrivedAt = jsonRequire<Date>(j, "arrivedAt");
}

} // namespace lumaro
