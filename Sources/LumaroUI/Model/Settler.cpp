#include "LumaroUI/Model/Settler.h"

#include "LumaroCore/Facts/Paths.h"
#include "LumaroUI/Model/FileDates.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/Sys.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>

namespace lumaro {

namespace {

// How long one turn of the main loop may read: thousands of files due together are read over several
// turns, a few milliseconds each, and the rest of the program runs in between.
constexpr auto kRoundBudget = std::chrono::milliseconds(8);

// The size and date of a file as a reading compares them.
std::pair<std::int64_t, Date> reading(const sys::FileStat& stat) {
    return {stat.size, dateOf(stat.modified)};
}

} // namespace

Settler::Settler(const TimeSource& clock, Scheduler& scheduler, Hooks hooks)
    : clock_(clock), scheduler_(scheduler), hooks_(std::move(hooks)) {}

Settler::File& Settler::start(const std::string& path, File file) {
    const auto [it, added] = files_.try_emplace(path, std::move(file));
    if (!added) return it->second;
    const Slot slot{clock_.now() + interval, started_++};
    it->second.due = slot;
    // Later than every slot made before, unless the clock went back: placed without a search.
    due_.emplace_hint(due_.end(), slot, &*it);
    arm();
    return it->second;
}

void Settler::place(const std::string& path, File file) {
    (void)take(path);
    file.due.reset();
    files_.emplace(path, std::move(file));
}

Settler::File* Settler::find(const std::string& path) {
    const auto it = files_.find(path);
    return it == files_.end() ? nullptr : &it->second;
}

std::optional<Settler::File> Settler::take(const std::string& path) {
    const auto it = files_.find(path);
    if (it == files_.end()) return std::nullopt;
    return leave(it);
}

std::optional<Settler::File> Settler::takeReady(const std::string& path) {
    const auto it = files_.find(path);
    if (it == files_.end() || !it->second.ready) return std::nullopt;
    return leave(it);
}

Settler::File Settler::leave(std::unordered_map<std::string, File>::iterator it) {
    auto node = files_.extract(it);
    if (const auto& slot = node.mapped().due) due_.erase(*slot);
    return std::move(node.mapped());
}

void Settler::clear() {
    files_.clear();
    due_.clear();
    arm();
}

void Settler::arm() {
    if (due_.empty()) {
        timer_.cancel();
        armedFor_.reset();
        return;
    }
    const Date first = due_.begin()->first.first;
    if (timer_.holds() && armedFor_ == first) return;
    // At most one interval ahead: a clock set back must not hold the readings up.
    const Duration wait = std::clamp<Duration>(first - clock_.now(), Duration::zero(), interval);
    armedFor_ = first;
    timer_ = ScheduledTask(scheduler_, scheduler_.after(wait, [this] {
        timer_.release();
        armedFor_.reset();
        round();
    }));
}

void Settler::round() {
    const Date now = clock_.now();
    const auto deadline = std::chrono::steady_clock::now() + kRoundBudget;
    // What is due and left unread here is due still: the timer runs again at once.
    for (int read = 0; read < filesPerTurn && !due_.empty() && due_.begin()->first.first <= now &&
                       std::chrono::steady_clock::now() < deadline;
         ++read) {
        auto node = due_.extract(due_.begin());
        auto& [path, file] = *node.mapped();
        switch (this->read(path, file, folderOf(path))) {
        case Reading::again: {
            // A round that ran late does not read a file twice to catch up.
            Slot next{node.key().first + interval, node.key().second};
            if (next.first <= now) next.first = now + interval;
            file.due = next;
            node.key() = next;
            due_.insert(due_.end(), std::move(node));
            break;
        }
        case Reading::gone:
            files_.erase(std::string(path));
            break;
        case Reading::done: {
            file.due.reset();
            // May take files or start new ones: nothing of this loop is held across it.
            const std::string ready = path;
            if (hooks_.ready) hooks_.ready(ready);
            break;
        }
        }
    }
    folders_.clear();
    arm();
}

int Settler::folderOf(const std::string& path) {
    const std::string_view parent = Paths::parentView(path);
    for (const auto& [name, fd] : folders_) {
        if (name == parent) return fd.valid() ? fd.get() : AT_FDCWD;
    }
    std::string folder(parent);
    // Opened only to look into: a folder the user may not list can still be looked into by name.
    sys::UniqueFd fd(sys::calls().open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
    const int opened = fd.valid() ? fd.get() : AT_FDCWD;
    folders_.emplace_back(std::move(folder), std::move(fd));
    return opened;
}

Settler::Reading Settler::read(const std::string& path, File& file, int folder) {
    // Without the folder open, the name is the whole path.
    const std::string name = folder == AT_FDCWD ? path : Paths::lastComponent(path);
    // The reading that may be the last one is the facts' own look at the file: one look serves both,
    // and the facts are those of the file the readings found steady.
    const bool mayBeLast = file.rounds >= maxRounds || (file.stable + 1 >= stableReadings && !file.writing);
    std::optional<sys::FileStat> stat;
    std::optional<FileFacts> facts;
    if (mayBeLast) {
        facts = FileFacts::read(folder, name, path, clock_.now(), stat);
    } else {
        stat = sys::statAt(folder, name);
    }
    if (!stat) return Reading::gone;
    const auto now = reading(*stat);
    if (stat->born) file.born = dateOf(*stat->born);
    file.reserved = stat->size == 0 && hooks_.reservedForDownload && hooks_.reservedForDownload(path);
    if (file.reserved) {
        // However long the download takes, the file that replaces this one settles afresh.
        file.stable = 0;
        file.previous = now;
        return Reading::again;
    }
    // A writer that stalls leaves size and date still while it holds the file open.
    file.stable = file.previous == now && !file.writing ? file.stable + 1 : 0;
    file.previous = now;
    if (file.stable < stableReadings && file.rounds < maxRounds) {
        ++file.rounds;
        return Reading::again;
    }
    file.settled = file.stable >= stableReadings;
    file.ready = true;
    file.facts = std::move(facts);
    return Reading::done;
}

} // namespace lumaro
