/*
 * One process-wide slot holds a path and the future of its background read; start() fills it and
 * take() empties it, both under the same mutex. The read stats the file before and after and gives
 * nothing unless the two agree, and take() stats it once more before handing over the bytes. Every
 * failure ends in an empty optional, on which the store reads the file itself.
 */
#include "LumaroCore/Records/StatePreread.h"

#include "LumaroCore/Records/Store.h"
#include "Platform/System/FileContents.h"
#include "Platform/System/FileStat.h"

#include <future>
#include <mutex>

namespace lumaro::StatePreread {
namespace {

// The change time counts too: a program can set a modified time back, but doing so moves the
// change time.
bool sameFile(const sys::FileStat& a, const sys::FileStat& b) {
    const auto same = [](const timespec& x, const timespec& y) {
        return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec;
    };
    return a.identity() == b.identity() && a.size == b.size && same(a.modified, b.modified) &&
           same(a.changed, b.changed);
}

struct Read {
    sys::FileStat file;
    Taken taken;
};

struct Pending {
    std::mutex lock;
    std::string path;
    std::future<std::optional<Read>> read;
};

Pending& pending() {
    static Pending p;
    return p;
}

std::optional<Read> readNow(const std::string& path) {
    const auto before = sys::statPath(path, false);
    if (!before || !before->isRegular()) return std::nullopt;
    auto bytes = sys::readRegularFile(path, Store::maxFileBytes);
    const auto after = sys::statPath(path, false);
    if (!bytes || !after || !sameFile(*before, *after)) return std::nullopt;
    StateReading reading = LumaroState::readAllButHistory(*bytes);
    return Read{*after, Taken{std::move(*bytes), std::move(reading)}};
}

} // namespace

void start(const std::string& path) {
    Pending& p = pending();
    const std::lock_guard guard(p.lock);
    if (p.read.valid()) return;
    p.path = path;
    p.read = std::async(std::launch::async, [path] { return readNow(path); });
}

std::optional<Taken> take(const std::string& path) {
    Pending& p = pending();
    const std::lock_guard guard(p.lock);
    if (!p.read.valid() || p.path != path) return std::nullopt;
    std::optional<Read> read;
    try {
        // Waits for the reader with the lock held, and leaves the future invalid even when it
        // throws, so a second take finds nothing.
        read = p.read.get();
    } catch (...) {
        return std::nullopt; // read again where its failure is reported
    }
    if (!read) return std::nullopt;
    const auto now = sys::statPath(path, false);
    if (!now || !sameFile(*now, read->file)) return std::nullopt;
    return std::move(read->taken);
}

} // namespace lumaro::StatePreread
