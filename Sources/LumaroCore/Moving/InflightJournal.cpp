#include "LumaroCore/Moving/InflightJournal.h"

#include "LumaroCore/Common/Json.h"
#include "LumaroCore/Facts/Paths.h"
#include "Platform/System/FileContents.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/PrivateFiles.h"
#include "Platform/System/Sys.h"

namespace lumaro {
namespace {

bool isLeftover(const InflightJournal::Entry& entry, const sys::FileStat& file) {
    if (!file.isRegular()) return false;
    // Identity first: a file that merely has the listed name (a later file, someone else's) is never
    // ours to remove.
    if (!entry.device || !entry.fileID || *entry.device != file.device || *entry.fileID != file.fileID)
        return false;
    if (entry.placeholder) return file.size == 0;
    const std::string name = Paths::lastComponent(entry.path);
    return name.size() > InflightJournal::temporaryPrefix.size() + InflightJournal::temporarySuffix.size() &&
           name.starts_with(InflightJournal::temporaryPrefix) &&
           name.ends_with(InflightJournal::temporarySuffix);
}

} // namespace

void to_json(nlohmann::json& j, const InflightJournal::Entry& e) {
    j = Json{{"path", e.path}, {"placeholder", e.placeholder}};
    if (e.device) j["device"] = *e.device;
    if (e.fileID) j["inode"] = *e.fileID;
}

void from_json(const nlohmann::json& j, InflightJournal::Entry& e) {
    e.path = jsonRequire<std::string>(j, "path");
    e.placeholder = jsonRequire<bool>(j, "placeholder");
    e.device = jsonOptional<std::uint64_t>(j, "device");
    e.fileID = jsonOptional<std::uint64_t>(j, "inode");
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

void InflightJournal::begin(const std::string& path, bool placeholder) {
    std::lock_guard lock(mutex_);
    entries_.insert_or_assign(
        path,
        Entry{.path = path, .placeholder = placeholder, .device = std::nullopt, .fileID = std::nullopt});
    write();
}

void InflightJournal::identify(const std::string& path, std::uint64_t device, std::uint64_t fileID) {
    std::lock_guard lock(mutex_);
    if (const auto it = entries_.find(path); it != entries_.end()) {
        it->second.device = device;
        it->second.fileID = fileID;
    }
    write();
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
        if (const auto file = sys::statPath(entry.path, false); file && isLeftover(entry, *file)) {
            if (sys::calls().unlink(entry.path.c_str()) == 0) ++removed;
        }
        end(entry.path);
    }
    return removed;
}

void InflightJournal::write() const {
    if (!path_) return;
    Json list = Json::array();
    for (const auto& [path, entry] : entries_)
        list.push_back(entry);
    // A path that is not valid UTF-8 is written with replacement characters: that entry then names no
    // file and is merely dropped by the next sweep, while the others keep working.
    const std::string text = list.dump(-1, ' ', false, Json::error_handler_t::replace);
    sys::makePrivateFolder(Paths::parent(*path_));
    (void)sys::writePrivately(text, *path_);
}

} // namespace lumaro

size_t std::hash<lumaro::InflightJournal::Entry>::operator()(
    const lumaro::InflightJournal::Entry& e) const noexcept {
    size_t h = std::hash<std::string>{}(e.path);
    const auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(e.placeholder ? 1 : 0);
    mix(e.device ? std::hash<std::uint64_t>{}(*e.device) : 0x51ED);
    mix(e.fileID ? std::hash<std::uint64_t>{}(*e.fileID) : 0xA11CE);
    return h;
}
