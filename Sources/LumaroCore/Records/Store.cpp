/*
 * Loads the state file, keeps a copy of what it could not use, and writes new states on a serial
 * queue. The load runs on the calling thread and leaves its outcome in problem_, recoveredFrom_
 * and protectsExisting_, while save() hands its state to the queue, where writePending() encodes
 * and writes it. protectsExisting_ joins the two halves: once the load has set it, writePending()
 * leaves the file alone. When loadAllButHistory() leaves the history, loadHistory() has to come
 * before the first save.
 */
#include "LumaroCore/Records/Store.h"

#include "LumaroCore/Common/Date.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Records/StatePreread.h"
#include "Platform/System/ExclusiveRename.h"
#include "Platform/System/FileContents.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/PrivateFiles.h"
#include "Platform/System/Sys.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <sys/stat.h>

namespace lumaro {
namespace {

constexpr std::string_view kStateName = "state.json";
constexpr std::string_view kBackupPrefix = "state-unreadable-";
constexpr int kBackupAttempts = 100;
constexpr std::string_view kSomeLeftOut = "some of its records could not be read";

bool exists(const std::string& path) {
    return sys::statPath(path, false).has_value();
}

} // namespace

Store::Store(const std::string& directory, std::chrono::duration<double> delay)
    : path_(Paths::appending(directory, kStateName)), delay_(delay), queue_("lumaro.store") {}

Store::~Store() {
    // The queue then closes, dropping the delayed write, which would find nothing left to write.
    queue_.sync([this] {
        // Cleared before the last write, so that neither handler is called while the store is
        // being destroyed.
        writeFailed_ = nullptr;
        written_ = nullptr;
        writePending();
    });
}

std::unique_ptr<Store> Store::standard() {
    const std::string data = Paths::dataHome(Paths::home());
    const std::string folder = Paths::appending(data, "Lumaro");
    const std::string legacy = Paths::appending(Paths::appending(data, "Tavrel"), kStateName);
    const std::string target = Paths::appending(folder, kStateName);
    // The legacy path is followed through a link but the target is not: even a dangling link at
    // the target counts as present and stops the copy.
    if (sys::statPath(legacy, true) && !exists(target)) {
        makePrivateDirectory(folder);
        if (const auto bytes = sys::readRegularFile(legacy, maxFileBytes))
            (void)writePrivately(*bytes, target);
    }
    return std::make_unique<Store>(folder, standardDelay);
}

std::string Store::directory() const {
    return Paths::parent(path_);
}

LumaroState Store::load(const std::string& home) {
    LumaroState state = loadAllButHistory(home);
    if (historyPending()) state.history = loadHistory();
    return state;
}

LumaroState Store::loadAllButHistory(const std::string& home) {
    // Only a killed write of ours leaves these, and none of ours can be under way before the load.
    (void)sys::removeUnfinishedWrites(path_);
    std::optional<std::string> bytes;
    StateReading reading;
    // Bytes are needed beside the parsed reading: a backup is made from them, and the history is
    // decoded from them later.
    if (auto taken = StatePreread::take(path_)) {
        bytes = std::move(taken->bytes);
        reading = std::move(taken->reading);
    } else {
        bytes = sys::readRegularFile(path_, maxFileBytes);
        if (!bytes) {
            // Taken at once, before another call can change errno.
            const int error = errno;
            // A missing file is an ordinary first start: no problem is recorded and saving stays
            // allowed.
            if (error == ENOENT) return LumaroState::fresh(home);
            // Left in place, it would stop every save of this run and of every run after it.
            problem_ = LoadProblem{.reason = unusableReason(error), .setAside = true};
            // Once renamed away, the file no longer stands in the way and saves can go on;
            // otherwise they are blocked for this run.
            if (!setAside()) protectsExisting_ = true;
            return LumaroState::fresh(home);
        }
        reading = LumaroState::readAllButHistory(*bytes);
    }
    if (!reading.state) {
        problem_ = LoadProblem{.reason = std::move(reading.problem)};
        // Unlike a file set aside, this one stays at its path, where the next save replaces it; so
        // without a copy saving has to stop.
        if (!backUp(*bytes)) protectsExisting_ = true;
        return LumaroState::fresh(home);
    }
    if (reading.dropped() > 0) {
        // The next save would lose those records for good: they stay in the copy.
        problem_ = LoadProblem{.reason = std::string(kSomeLeftOut),
                               .droppedRoutes = reading.droppedRoutes,
                               .droppedHistory = reading.droppedHistory,
                               .droppedHeld = reading.droppedHeld};
        if (!backUp(*bytes)) protectsExisting_ = true;
    }
    // Decoded when asked for, on the asking thread: decoded meanwhile on a thread of its own, it
    // slowed the rest of the start down (its page faults contend with the loading of Qt's libraries).
    if (reading.historyLeft) {
        // Kept whole, since historyList_ is an offset and length into these bytes. The move comes
        // after the backup above, which still needs them.
        historyBytes_ = std::move(bytes);
        historyList_ = *reading.historyLeft;
    }
    return std::move(*reading.state);
}

std::vector<MoveRecord> Store::loadHistory() {
    if (!historyBytes_) return {};
    // Emptying the member makes historyPending() false and a second call return no entries; the
    // local string keeps the text alive for the view below.
    const std::optional<std::string> bytes = std::exchange(historyBytes_, std::nullopt);
    std::optional<HistoryReading> reading =
        LumaroState::readHistory(std::string_view(*bytes).substr(historyList_.offset, historyList_.length));
    if (!reading) {
        // Text that read whole a moment ago: never written over when it does not read again.
        problem_ = LoadProblem{.reason = "its history could not be read"};
        protectsExisting_ = true;
        return {};
    }
    if (reading->dropped > 0) {
        // A problem noted by the first stage keeps its reason and its other counts; just the
        // history count is filled in.
        if (!problem_) problem_ = LoadProblem{.reason = std::string(kSomeLeftOut)};
        problem_->droppedHistory = reading->dropped;
        // One copy of the file, whichever of its records were left out.
        if (!recoveredFrom_ && !protectsExisting_ && !backUp(*bytes)) protectsExisting_ = true;
    }
    return std::move(reading->entries);
}

std::string Store::unusableReason(int error) const {
    // The shift turns bytes into megabytes: 64 << 20 gives 64.
    if (error == EFBIG) return "it is larger than " + std::to_string(maxFileBytes >> 20) + " MB";
    if (error == EINVAL) {
        // The followed stat tells what the path leads to, the other whether the path is itself a
        // link, so a link to a folder gives "it is a link to a folder".
        const auto item = sys::statPath(path_, true);
        const auto itself = sys::statPath(path_, false);
        const std::string it =
            itself && itself->type == sys::FileStat::Type::symlink ? "it is a link to " : "it is ";
        if (item) {
            if (item->isDirectory()) return it + "a folder";
            if (S_ISFIFO(item->mode)) return it + "a named pipe";
            if (S_ISCHR(item->mode) || S_ISBLK(item->mode)) return it + "a device";
            if (S_ISSOCK(item->mode)) return it + "a socket";
        }
        return it + "something other than a file";
    }
    return std::string("it cannot be read (") + std::strerror(error) + ")";
}

// The first attempt has no suffix and the second ends in "-2.json". The clock is read again at
// each attempt, so the seconds may move on as well.
std::string Store::backupPath(int attempt) const {
    std::string name = std::string(kBackupPrefix) + std::to_string(secondsSince1970(now()));
    if (attempt > 1) name += "-" + std::to_string(attempt);
    return Paths::appending(directory(), name + ".json");
}

// Two starts within one second each keep their own: a taken name is never the end of it.
bool Store::backUp(std::string_view bytes) {
    for (int attempt = 1; attempt <= kBackupAttempts; ++attempt) {
        const std::string copy = backupPath(attempt);
        if (sys::writeNewFile(copy, bytes, 0600)) {
            recoveredFrom_ = copy;
            return true;
        }
        // Only a taken name is worth another try; an error such as a full disk would meet the next
        // name too.
        if (errno != EEXIST) return false;
    }
    return false;
}

bool Store::setAside() {
    for (int attempt = 1; attempt <= kBackupAttempts; ++attempt) {
        const std::string aside = backupPath(attempt);
        if (sys::renameExclusively(path_, aside) == 0) {
            recoveredFrom_ = aside;
            return true;
        }
        if (errno == EEXIST) continue;
        if (!sys::cannotRenameExclusively(errno)) return false;
        // Reached where the system cannot rename exclusively. A plain rename replaces an existing
        // file without a word, so a taken name is skipped first.
        if (exists(aside)) continue;
        if (sys::calls().rename(path_.c_str(), aside.c_str()) != 0) return false;
        recoveredFrom_ = aside;
        return true;
    }
    return false;
}

void Store::save(LumaroState state) {
    if (state.history.size() > LumaroState::historyLimit) {
        // Cuts from the front and keeps the last historyLimit entries: a list three too long loses
        // its first three.
        state.history.erase(state.history.begin(),
                            state.history.end() - static_cast<std::ptrdiff_t>(LumaroState::historyLimit));
    }
    queue_.post([this, state = std::move(state)]() mutable {
        pending_ = std::move(state);
        // A later state replaces the pending one without restarting the delay: with a delay of one
        // second, saves at 0, 0.4 and 0.9 seconds give one write at about 1 second, of the third
        // state.
        if (scheduled_) return;
        scheduled_ = true;
        queue_.postAfter(std::chrono::duration_cast<sys::SerialQueue::Clock::duration>(delay_),
                         [this] { writePending(); });
    });
}

void Store::flush() {
    queue_.sync([this] { writePending(); });
}

// A flush does not cancel the delayed call. That call then finds nothing pending, or writes a
// newer state sooner than its own delay would.
void Store::writePending() {
    scheduled_ = false;
    // While protectsExisting_ is set, the state stays pending and neither handler is called.
    if (!pending_ || protectsExisting_) return;
    LumaroState state = std::move(*pending_);
    pending_.reset();
    const std::string bytes = state.encoded();
    makePrivateDirectory(directory());
    if (writePrivately(bytes, path_)) {
        if (written_) written_(state);
        return;
    }
    const int error = errno;
    // Cannot overwrite a newer state, since saves reach pending_ on this same worker. It is put
    // back before the handler runs.
    pending_ = std::move(state);
    if (writeFailed_) writeFailed_(error);
}

void Store::onWriteFailure(std::function<void(int error)> handler) {
    // Posted because the worker uses the handler without a lock; a write queued earlier still sees
    // the old one.
    queue_.post([this, handler = std::move(handler)]() mutable { writeFailed_ = std::move(handler); });
}

void Store::onWritten(std::function<void(const LumaroState&)> handler) {
    queue_.post([this, handler = std::move(handler)]() mutable { written_ = std::move(handler); });
}

std::vector<std::string> Store::backups() const {
    const std::string folder = directory();
    std::vector<std::string> found;
    const auto names = sys::calls().listDirectory(folder.c_str());
    if (!names) return found;
    for (const std::string& name : *names) {
        // Finds files set aside by renaming as well as copies, as backupPath() names both.
        if (name.starts_with(kBackupPrefix)) found.push_back(Paths::appending(folder, name));
    }
    return found;
}

void Store::deleteBackups() {
    for (const std::string& backup : backups())
        (void)sys::calls().unlink(backup.c_str());
    // problem_ is kept and goes on describing the load.
    recoveredFrom_.reset();
}

bool Store::writePrivately(std::string_view bytes, const std::string& target) {
    return sys::writePrivately(bytes, target);
}

void Store::makePrivateDirectory(const std::string& folder) {
    sys::makePrivateFolder(folder);
}

} // namespace lumaro
