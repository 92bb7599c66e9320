#include "LumaroCore/Moving/InflightJournal.h"

#include "LumaroCore/Common/Json.h"
#include "LumaroCore/Facts/NumberedNames.h"
#include "LumaroCore/Facts/Paths.h"
#include "Platform/System/ExclusiveRename.h"
#include "Platform/System/FileContents.h"
#include "Platform/System/FileRemoval.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/PrivateFiles.h"
#include "Platform/System/Sys.h"
#include "Platform/System/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>

namespace lumaro {
namespace {

bool hasOurName(const std::string& path, std::string_view suffix) {
    const std::string name = Paths::lastComponent(path);
    return name.size() > InflightJournal::temporaryPrefix.size() + suffix.size() &&
           name.starts_with(InflightJournal::temporaryPrefix) && name.ends_with(suffix);
}

// The file at the entry's path is the very one the move listed, and a regular file: a file that
// merely has the listed name (a later file, someone else's) is never ours to touch.
bool isListedFile(const InflightJournal::Entry& entry, const sys::FileStat& file) {
    return file.isRegular() && entry.identity && *entry.identity == file.identity();
}

bool isLeftover(const InflightJournal::Entry& entry, const sys::FileStat& file) {
    if (entry.parkedFrom || !isListedFile(entry, file)) return false;
    if (entry.placeholder) return file.size == 0;
    return hasOurName(entry.path, InflightJournal::temporarySuffix);
}

// A parked source goes back where it was taken from; the entry names both ends.
void restoreParked(const InflightJournal::Entry& entry) {
    if (!hasOurName(entry.path, InflightJournal::parkedSuffix)) return;
    if (Paths::parent(entry.path) != Paths::parent(*entry.parkedFrom)) return;
    const sys::UniqueFd folder(sys::calls().open(Paths::parent(entry.path).c_str(), O_PATH | O_DIRECTORY, 0));
    if (!folder) return;
    const std::string hidden = Paths::lastComponent(entry.path);
    const auto file = sys::statAt(folder.get(), hidden);
    if (file && isListedFile(entry, *file))
        (void)InflightJournal::putBack(folder.get(), hidden, Paths::lastComponent(*entry.parkedFrom));
}

} // namespace

void to_json(nlohmann::json& j, const InflightJournal::Entry& e) {
    j = Json{{"path", e.path}, {"placeholder", e.placeholder}};
    if (e.identity) {
        j["device"] = e.identity->device;
        j["inode"] = e.identity->fileID;
    }
    if (e.parkedFrom) j["parkedFrom"] = *e.parkedFrom;
}

void from_json(const nlohmann::json& j, InflightJournal::Entry& e) {
    e.path = jsonRequire<std::string>(j, "path");
    e.placeholder = jsonRequire<bool>(j, "placeholder");
    const auto device = jsonOptional<std::uint64_t>(j, "device");
    const auto fileID = jsonOptional<std::uint64_t>(j, "inode");
    e.identity.reset();
    if (device && fileID) e.identity = sys::FileIdentity{.fileID = *fileID, .device = *device};
    e.parkedFrom = jsonOptional<std::string>(j, "parkedFrom");
}

InflightJournal::InflightJournal(std::optional<std::string> path) : path_(std::move(path)) {
    if (!path_) return;
    (void)sys::removeUnfinishedWrites(*path_);
    const auto text = sys::readRegularFile(*path_, maxFileBytes);
    if (!text) return;
    const Json j = Json::parse(*text, nullptr, false);
    const auto entries = j.is_discarded() ? std::nullopt : JsonValue::arrayOf<Entry>(j);
    if (!entries) return;
    for (const Entry& entry : *entries)
        entries_.insert_or_assign(entry.path, entry);
}

bool InflightJournal::begin(const std::string& path, bool placeholder) {
    return add(Entry{
        .path = path, .placeholder = placeholder, .identity = std::nullopt, .parkedFrom = std::nullopt});
}

bool InflightJournal::park(const std::string& parked, const std::string& original,
                           const sys::FileIdentity& identity) {
    return add(Entry{.path = parked, .placeholder = false, .identity = identity, .parkedFrom = original});
}

bool InflightJournal::add(Entry entry) {
    std::lock_guard lock(mutex_);
    const std::string path = entry.path;
    const auto earlier = entries_.find(path);
    std::optional<Entry> replaced;
    if (earlier != entries_.end()) replaced = earlier->second;
    entries_.insert_or_assign(path, std::move(entry));
    if (write()) return true;
    // A move told to stop here creates nothing: the table goes back to what the file holds.
    const int error = errno;
    if (replaced) {
        entries_.insert_or_assign(path, *replaced);
    } else {
        entries_.erase(path);
    }
    errno = error;
    return false;
}

bool InflightJournal::identify(const std::string& path, const sys::FileIdentity& identity) {
    std::lock_guard lock(mutex_);
    if (const auto it = entries_.find(path); it != entries_.end()) it->second.identity = identity;
    return write();
}

void InflightJournal::end(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (entries_.erase(path) > 0) write();
}

std::vector<InflightJournal::Entry> InflightJournal::pending() const {
    std::lock_guard lock(mutex_);
    std::vector<Entry> out;
    out.reserve(entries_.size());
    for (const auto& [path, entry] : entries_)
        out.push_back(entry);
    return out;
}

std::ptrdiff_t InflightJournal::sweep() {
    std::ptrdiff_t removed = 0;
    for (const Entry& entry : pending()) {
        if (entry.parkedFrom) {
            restoreParked(entry);
        } else if (const auto file = sys::statPath(entry.path, false); file && isLeftover(entry, *file)) {
            if (sys::unlinkIfSame(AT_FDCWD, entry.path, *entry.identity)) ++removed;
        }
        end(entry.path);
    }
    return removed;
}

bool InflightJournal::putBack(int fromFolder, const std::string& hidden, int toFolder, const std::string& name) {
    for (int n = 1; n <= NumberedNames::maxNumber; ++n) {
        const std::string candidate = NumberedNames::numbered(name, n);
        int result = sys::renameExclusivelyAt(fromFolder, hidden, toFolder, candidate);
        if (result != 0 && sys::cannotRenameExclusively(errno)) {
            // No exclusive rename here: a name is only as free as a look just before can tell.
            if (sys::statAt(toFolder, candidate) || errno != ENOENT) {
                errno = EEXIST;
            } else {
                result = sys::calls().renameat(fromFolder, hidden.c_str(), toFolder, candidate.c_str());
            }
        }
        if (result == 0) return true;
        if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
}

bool InflightJournal::write() const {
    if (!path_) return true;
    Json list = Json::array();
    for (const auto& [path, entry] : entries_)
        list.push_back(entry);
    // A path that is not valid UTF-8 is written with replacement characters: that entry then names no
    // file and is merely dropped by the next sweep, while the others keep working.
    const std::string text = list.dump(-1, ' ', false, Json::error_handler_t::replace);
    sys::makePrivateFolder(Paths::parent(*path_));
    if (sys::writePrivately(text, *path_)) return true;
    if (errno == 0) errno = EIO;
    return false;
}

} // namespace lumaro

size_t std::hash<lumaro::InflightJournal::Entry>::operator()(
    const lumaro::InflightJournal::Entry& e) const noexcept {
    size_t h = std::hash<std::string>{}(e.path);
    const auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(e.placeholder ? 1 : 0);
    mix(e.identity ? std::hash<std::uint64_t>{}(e.identity->device) : 0x51ED);
    mix(e.identity ? std::hash<std::uint64_t>{}(e.identity->fileID) : 0xA11CE);
    mix(e.parkedFrom ? std::hash<std::string>{}(*e.parkedFrom) : 0xB0A7);
    return h;
}
