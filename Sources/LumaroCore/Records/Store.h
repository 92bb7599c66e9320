#pragma once

#include "LumaroCore/Records/LumaroState.h"
#include "Platform/System/SerialQueue.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

// The sole owner of the state file. Loads it once at start, never overwrites a file it could not use
// unless a copy of it was kept, and writes the whole state on its own worker a fixed delay after the
// first unsaved change, or at once when flushed.
class Store final {
public:
    static constexpr std::chrono::duration<double> standardDelay{1.0};

    // A store for directory/"state.json". Touches nothing on disk.
    Store(const std::string& directory, std::chrono::duration<double> delay);
    // Writes what is still pending, as a flush would.
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // The store of the user's data folder. The first time, a state file left in the legacy folder
    // beside it is copied in (the legacy file stays where it is).
    [[nodiscard]] static std::unique_ptr<Store> standard();

    // Why `load` could not use the state file as it was.
    struct LoadProblem {
        std::string reason; // a few plain words: "it is a folder", "it ends too soon, after 40 bytes"
        // The file was read, less these records; the state holds the rest of it.
        std::size_t droppedRoutes = 0;
        std::size_t droppedHistory = 0;
        std::size_t droppedHeld = 0;
        bool setAside = false; // the file itself was renamed, rather than copied

        [[nodiscard]] std::size_t dropped() const { return droppedRoutes + droppedHistory + droppedHeld; }
        bool operator==(const LoadProblem&) const = default;
    };

    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] std::string directory() const;
    // What went wrong with the state file at `load`; nothing when it was missing or read whole.
    [[nodiscard]] const std::optional<LoadProblem>& problem() const { return problem_; }
    // Where `load` kept the file it could not use whole: a copy, or the file itself renamed.
    [[nodiscard]] const std::optional<std::string>& recoveredFrom() const { return recoveredFrom_; }
    // The state file could not be used and could be neither copied nor set aside: nothing is written
    // during this run.
    [[nodiscard]] bool protectsExisting() const { return protectsExisting_; }

    // A state file larger than this is no state of ours: 2,000 history entries take about 1 MB.
    static constexpr std::size_t maxFileBytes = 64u << 20;

    // Never fails: a missing, unusable or undecodable file gives the fresh state of `home`, and the
    // getters above say what happened. Whatever cannot be read as a file (a folder, a FIFO, a device,
    // a file over `maxFileBytes`, one the system refuses to read) is renamed to a backup's name without
    // being read; an undecodable file, or one from which records had to be dropped, is copied there.
    // Removes what killed writes of the state file left. Called once, before any save.
    [[nodiscard]] LumaroState load(const std::string& home);
    // The same, except that the history may be left to loadHistory (historyPending() then says so):
    // the state has none until then, and a save before it would write the file without its history.
    [[nodiscard]] LumaroState loadAllButHistory(const std::string& home);
    [[nodiscard]] bool historyPending() const { return historyBytes_.has_value(); }
    // The history loadAllButHistory left, decoded now; once. Entries that cannot be read are told by
    // problem() and the file is copied, as load does.
    [[nodiscard]] std::vector<MoveRecord> loadHistory();
    // Returns at once; the newest state handed in is written when the delay has passed.
    void save(LumaroState state);
    // Returns once anything pending has been written, or has failed to be.
    void flush();

    // The kept copies of undecodable files, in listing order.
    [[nodiscard]] std::vector<std::string> backups() const;
    void deleteBackups();

    // Told, on the store's worker, the error number of every write that failed; it must not wait for
    // the store (a flush from there would never return). The failed state stays pending and is
    // written by the next save or flush.
    void onWriteFailure(std::function<void(int error)> handler);
    // Told, on the store's worker, the state of every write that succeeded; the same rules as above.
    void onWritten(std::function<void(const LumaroState& written)> handler);

    // `sys::writePrivately` and `sys::makePrivateFolder`, for the callers of the store.
    [[nodiscard]] static bool writePrivately(std::string_view bytes, const std::string& target);
    static void makePrivateDirectory(const std::string& folder);

private:
    [[nodiscard]] std::string backupPath(int attempt) const;
    [[nodiscard]] std::string unusableReason(int error) const;
    bool backUp(std::string_view bytes);
    bool setAside();
    void writePending();

    const std::string path_;
    const std::chrono::duration<double> delay_;
    std::optional<LumaroState> pending_;              // worker only
    bool scheduled_ = false;                          // worker only
    std::function<void(int)> writeFailed_;            // worker only
    std::function<void(const LumaroState&)> written_; // worker only
    std::optional<std::string> historyBytes_;         // the file read, while its history is to come
    JsonSkim::Span historyList_;                      // where in it the history's list lies
    std::optional<LoadProblem> problem_;
    std::optional<std::string> recoveredFrom_;
    std::atomic<bool> protectsExisting_ = false;
    sys::SerialQueue queue_; // last: its thread ends before the fields it uses go away
};

} // namespace lumaro
