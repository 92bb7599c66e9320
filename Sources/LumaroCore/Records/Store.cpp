#include "LumaroCore/Records/Store.h"

#include "LumaroCore/Common/Date.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Common/Uuid.h"
#include "Platform/System/FileContents.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/FileWriting.h"
#include "Platform/System/Sys.h"
#include "Platform/System/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>

namespace lumaro {
namespace {

constexpr std::string_view kStateName = "state.json";
constexpr std::string_view kBackupPrefix = "state-unreadable-";

// Answers false with errno kept from the step that failed, after removing `path`.
bool removeAndFail(sys::UniqueFd& fd, const std::string& path) {
    const int saved = errno;
    fd.reset();
    (void)sys::calls().unlink(path.c_str());
    errno = saved;
    return false;
}

// A copy that never replaces anything: it fails when `to` exists, and leaves no part-copy behind.
bool copyExclusively(const std::string& from, const std::string& to) {
    const auto bytes = sys::readContents(from);
    if (!bytes) return false;
    auto& c = sys::calls();
    sys::UniqueFd fd(c.open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
    if (!fd) return false;
    if (!sys::writeAll(fd.get(), *bytes) || c.fsync(fd.get()) != 0 || fd.close() != 0)
        return removeAndFail(fd, to);
    return true;
}

bool exists(const std::string& path) {
    return sys::statPath(path, false).has_value();
}

} // namespace

Store::Store(const std::string& directory, std::chrono::duration<double> delay)
    : url_(Paths::appending(directory, kStateName)), delay_(delay), queue_("lumaro.store") {}

Store::~Store() {
    // The queue then closes, dropping the delayed write, which would find nothing left to write.
    queue_.sync([this] {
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
    if (sys::statPath(legacy, true) && !exists(target)) {
        makePrivateDirectory(folder);
        if (const auto bytes = sys::readContents(legacy)) (void)writePrivately(*bytes, target);
    }
    return std::make_unique<Store>(folder, standardDelay);
}

std::string Store::directory() const {
    return Paths::parent(url_);
}

LumaroState Store::load(const std::string& home) {
    const auto bytes = sys::readContents(url_);
    if (!bytes) {
        if (errno != ENOENT) {
            protectsExisting_ = true;
            (void)backUp();
        }
        return LumaroState::fresh(home);
    }
    if (auto state = LumaroState::decoded(*bytes)) return std::move(*state);
    if (!backUp()) protectsExisting_ = true;
    return LumaroState::fresh(home);
}

bool Store::backUp() {
    const std::string name = std::string(kBackupPrefix) + std::to_string(secondsSince1970(now())) + ".json";
    const std::string copy = Paths::appending(directory(), name);
    if (!copyExclusively(url_, copy)) return false;
    (void)sys::calls().chmod(copy.c_str(), 0600);
    recoveredFrom_ = copy;
    return true;
}

void Store::save(LumaroState state) {
    if (state.history.size() > LumaroState::historyLimit) {
        state.history.erase(state.history.begin(),
                            state.history.end() - static_cast<std::ptrdiff_t>(LumaroState::historyLimit));
    }
    queue_.post([this, state = std::move(state)]() mutable {
        pending_ = std::move(state);
        if (scheduled_) return;
        scheduled_ = true;
        queue_.postAfter(std::chrono::duration_cast<sys::SerialQueue::Clock::duration>(delay_),
                         [this] { writePending(); });
    });
}

void Store::flush() {
    queue_.sync([this] { writePending(); });
}

void Store::writePending() {
    scheduled_ = false;
    if (!pending_ || protectsExisting_) return;
    LumaroState state = std::move(*pending_);
    pending_.reset();
    const std::string bytes = state.encoded();
    makePrivateDirectory(directory());
    if (writePrivately(bytes, url_)) {
        if (written_) written_();
        return;
    }
    const int error = errno;
    pending_ = std::move(state);
    if (writeFailed_) writeFailed_(error);
}

void Store::onWriteFailure(std::function<void(int error)> handler) {
    queue_.post([this, handler = std::move(handler)]() mutable { writeFailed_ = std::move(handler); });
}

void Store::onWritten(std::function<void()> handler) {
    queue_.post([this, handler = std::move(handler)]() mutable { written_ = std::move(handler); });
}

std::vector<std::string> Store::backups() const {
    const std::string folder = directory();
    std::vector<std::string> found;
    const auto names = sys::calls().listDirectory(folder.c_str());
    if (!names) return found;
    for (const std::string& name : *names) {
        if (name.starts_with(kBackupPrefix)) found.push_back(Paths::appending(folder, name));
    }
    return found;
}

void Store::deleteBackups() {
    for (const std::string& backup : backups())
        (void)sys::calls().unlink(backup.c_str());
    recoveredFrom_.reset();
}

bool Store::writePrivately(std::string_view bytes, const std::string& target) {
    const size_t slash = target.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string temporary =
        target.substr(0, nameStart) + "." + target.substr(nameStart) + "." + Uuid::random().string() + ".tmp";
    auto& c = sys::calls();
    sys::UniqueFd fd(c.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
    if (!fd) return false;
    // Until the rename the old file stays whole: any failure up to it leaves only the temporary,
    // which goes.
    if (!sys::writeAll(fd.get(), bytes) || c.fsync(fd.get()) != 0 || fd.close() != 0 ||
        c.rename(temporary.c_str(), target.c_str()) != 0) {
        return removeAndFail(fd, temporary);
    }
    // Make the rename itself durable, so that after a power cut the folder names the new file (or,
    // for the crash journal, still names an entry we wrote). The new bytes are already in place, so a
    // failure here costs at most the rename's durability and is not a failed write.
    const std::string folder = nameStart == 0 ? "." : target.substr(0, nameStart);
    (void)sys::flushFolder(folder);
    return true;
}

void Store::makePrivateDirectory(const std::string& folder) {
    sys::makeFolders(folder, 0700);
    (void)sys::calls().chmod(folder.c_str(), 0700);
}

} // namespace lumaro
