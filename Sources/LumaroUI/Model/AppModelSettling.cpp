#include "LumaroCore/Facts/PartialDownloads.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroUI/Model/AppModel.h"
#include "LumaroUI/Model/FileDates.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/Sys.h"

#include <algorithm>

namespace lumaro {

namespace {

// How long files may keep arriving in one turn of the main loop before the rest wait for the next.
constexpr auto kArrivalsPerTurn = std::chrono::milliseconds(8);

} // namespace

// Some browsers reserve a download's name with an empty file and write the download beside it under
// an unfinished name ("report.pdf.part", "report.ZT5KR1EL.pdf.part"), renamed over the empty file at
// the end: until then the empty file is not the download.
bool AppModel::reservedForDownload(const std::string& path) {
    const auto stat = sys::statPath(path, false);
    if (!stat || !stat->isRegular() || stat->size != 0) return false;
    const auto names = sys::calls().listDirectory(Paths::parent(path).c_str());
    if (!names) return false;
    const std::string name = Paths::lastComponent(path);
    return std::ranges::any_of(
        *names, [&](const std::string& other) { return PartialDownloads::mayBecome(other, name); });
}

std::optional<Date> AppModel::addedDate(const std::string& path) {
    const auto stat = sys::statPath(path, false);
    if (!stat) return std::nullopt;
    return addedDate(*stat);
}

Date AppModel::addedDate(const sys::FileStat& stat) {
    Date added = dateOf(stat.changed);
    if (stat.born) added = std::max(added, dateOf(*stat.born));
    return added;
}

Settler::Hooks AppModel::settlerHooks() {
    return {.reservedForDownload = [](const std::string& path) { return reservedForDownload(path); },
            .ready = [this](const std::string& path) { fileSettled(path); }};
}

void AppModel::settle(const std::string& path, bool missed, std::optional<sys::FileStat> stat) {
    if (settler_.contains(path)) return;
    if (!stat) stat = sys::statPath(path, false);
    Settler::File file(stat ? addedDate(*stat) : clock_.now());
    // The reading in hand tells whether the file is empty; only an empty one can hold a name.
    file.reserved = stat && stat->isRegular() && stat->size == 0 && reservedForDownload(path);
    // Noted when the file appears, not when it has settled: by then the user may have moved on.
    if (!missed) file.front = frontmostApp();
    // Started only now: a dialog or an effect may have run a nested event loop that started it.
    (void)settler_.start(path, std::move(file));
}

void AppModel::fileSettled(const std::string& path) {
    // In order: once one waits, the ones after it wait too.
    if (readyToArrive_.empty() && turnHasTime()) {
        arriveReady(path);
        return;
    }
    readyToArrive_.push_back(path);
    if (!arrivalDrain_.holds()) {
        arrivalDrain_ = ScheduledTask(scheduler_, scheduler_.after(Duration::zero(), [this] {
            arrivalDrain_.release();
            arriveQueued();
        }));
    }
}

bool AppModel::turnHasTime() {
    forgetAtEndOfTurn();
    const auto now = std::chrono::steady_clock::now();
    if (!turnEnds_) turnEnds_ = now + kArrivalsPerTurn;
    return now < *turnEnds_;
}

void AppModel::arriveReady(const std::string& path) {
    // Kept among the settling until now, so a save in between still resumes from before it.
    const std::optional<Settler::File> file = settler_.takeReady(path);
    // Nothing to arrive when the last reading found no regular file.
    if (file && file->facts) arrive(*file->facts, file->front, file->settled, file->born);
}

void AppModel::arriveQueued() {
    do {
        const std::string path = std::move(readyToArrive_.front());
        readyToArrive_.pop_front();
        arriveReady(path);
    } while (!readyToArrive_.empty() && turnHasTime());
    if (!readyToArrive_.empty() && !arrivalDrain_.holds()) {
        arrivalDrain_ = ScheduledTask(scheduler_, scheduler_.after(Duration::zero(), [this] {
            arrivalDrain_.release();
            arriveQueued();
        }));
    }
}

void AppModel::syncScope() {
    // Once per turn of the main loop, however many files arrived or moved in it: the names of
    // thousands of files landing together are handed over once, not once per file.
    if (scopeSync_.holds()) return;
    scopeSync_ = ScheduledTask(scheduler_, scheduler_.after(Duration::zero(), [this] {
        scopeSync_.release();
        syncScopeNow();
    }));
}

void AppModel::forgetAtEndOfTurn() {
    if (turnExpiry_.holds()) return;
    turnExpiry_ = ScheduledTask(scheduler_, scheduler_.after(Duration::zero(), [this] {
        turnExpiry_.release();
        canonicalThisTurn_.clear();
        frontThisTurn_.reset();
        foldersThisTurn_.reset();
        renamesThisTurn_ = 0;
        turnEnds_.reset();
    }));
}

Mover::Batch& AppModel::foldersThisTurn() {
    forgetAtEndOfTurn();
    if (!foldersThisTurn_) foldersThisTurn_.emplace();
    return *foldersThisTurn_;
}

std::optional<std::string> AppModel::frontmostApp() {
    forgetAtEndOfTurn();
    if (!frontThisTurn_) {
        frontThisTurn_ = effects_.frontmostAppName ? effects_.frontmostAppName() : std::nullopt;
    }
    return *frontThisTurn_;
}

const std::string& AppModel::canonicalFolder(std::string_view path) {
    forgetAtEndOfTurn();
    const auto found = canonicalThisTurn_.find(path);
    if (found != canonicalThisTurn_.end()) return found->second;
    std::string folder(path);
    std::string canonical = Paths::canonical(folder);
    return canonicalThisTurn_.emplace(std::move(folder), std::move(canonical)).first->second;
}

void AppModel::syncScopeNow() {
    known_.syncNames(*scope_);
}

} // namespace lumaro
