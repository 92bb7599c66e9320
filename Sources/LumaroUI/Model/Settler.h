#pragma once

#include "LumaroCore/Common/Date.h"
#include "LumaroCore/Facts/FileFacts.h"
#include "LumaroUI/Model/Seams/Scheduler.h"
#include "LumaroUI/Model/Seams/TimeSource.h"
#include "Platform/System/UniqueFd.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lumaro {

// New files in a watched folder, read again and again until they stop changing. Every file is read
// at its own pace (each 900 ms from its start), but the files due together are read in one round on
// one timer: thousands of files landing at once cost one task per round, not one timer each. A round
// reads a few dozen files per turn of the main loop and goes on in the next, so that however many
// are due, the rest of the program keeps its turns. Main thread only.
class Settler final {
public:
    // A new file is read this often until it stops changing.
    static constexpr Duration interval = std::chrono::milliseconds(900);
    // Three equal readings in a row: two equal after the first.
    static constexpr int stableReadings = 2;
    // After this many readings the file arrives anyway, but never moves on its own.
    static constexpr int maxRounds = 119;
    // The most files one turn of the main loop reads; the rest of a round follows in the next turn.
    static constexpr int filesPerTurn = 64;

    struct File {
        Date added{}; // when the file was added to its folder
        std::optional<std::string> front;
        std::optional<std::pair<std::int64_t, Date>> previous; // size and modification date
        int stable = 0;
        int rounds = 0;
        // Written to since a writer last closed it: a download that stalls still holds it open.
        bool writing = false;
        // An empty file holding the name of a download still arriving beside it, to be renamed over it.
        bool reserved = false;
        // Read for the last time and waiting its turn to arrive; `settled` says how the readings ended.
        bool ready = false;
        bool settled = false;
        // The birth time the readings found, where the file system keeps one.
        std::optional<Date> born;
        // Read with the last reading, in the same look at the file; nothing when no regular file was
        // there to read.
        std::optional<FileFacts> facts;
        // The settler's own: when its next reading is due, and its place among those due together.
        std::optional<std::pair<Date, std::uint64_t>> due;

        File() = default;
        explicit File(Date added) : added(added) {}
    };

    struct Hooks {
        // Whether the empty file at `path` holds the name of a download still arriving.
        std::function<bool(const std::string& path)> reservedForDownload;
        // A file read for the last time: it stays listed (and `ready`) until it is taken.
        std::function<void(const std::string& path)> ready;
    };

    Settler(const TimeSource& clock, Scheduler& scheduler, Hooks hooks);
    Settler(const Settler&) = delete;
    Settler& operator=(const Settler&) = delete;

    // Starts reading the file at `path`; one already settling is left as it is. Answers the file
    // that settles there.
    File& start(const std::string& path, File file);
    // Lists a file without reading it.
    void place(const std::string& path, File file);
    [[nodiscard]] bool contains(const std::string& path) const { return files_.contains(path); }
    [[nodiscard]] File* find(const std::string& path);
    // The file leaves: it arrives, or it is gone.
    std::optional<File> take(const std::string& path);
    // The same, only for a file read for the last time.
    std::optional<File> takeReady(const std::string& path);
    void clear();
    [[nodiscard]] const std::unordered_map<std::string, File>& files() const { return files_; }

private:
    // When the next reading is due, then the order the files started in: of two due together, the
    // one that started first is read first.
    using Slot = std::pair<Date, std::uint64_t>;
    enum class Reading : std::uint8_t { again, gone, done };

    // Takes the file out of the list and out of the readings due.
    File leave(std::unordered_map<std::string, File>::iterator it);
    void arm();
    void round();
    [[nodiscard]] Reading read(const std::string& path, File& file, int folder);
    // The folder of `path` open for looking into, once per turn; AT_FDCWD when it cannot be opened.
    int folderOf(const std::string& path);

    const TimeSource& clock_;
    Scheduler& scheduler_;
    Hooks hooks_;
    // By path, hashed: thousands of paths alike up to their last few letters are slow to sort.
    std::unordered_map<std::string, File> files_;
    // The files still read, by their next reading; a round reaches each without looking its path up.
    std::map<Slot, std::pair<const std::string, File>*> due_;
    std::uint64_t started_ = 0;
    ScheduledTask timer_;
    std::vector<std::pair<std::string, sys::UniqueFd>> folders_; // of this turn
    std::optional<Date> armedFor_;
};

} // namespace lumaro
