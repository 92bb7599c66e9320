#include "Helpers/MoverFiles.h"
#include "LumaroCore/Facts/NumberedNames.h"
#include "LumaroCore/Moving/Mover.h"
#include "LumaroCore/Moving/MoverBatch.h"
#include "LumaroCore/Records/MoveError.h"
#include "Platform/System/Sys.h"
#include "Support/OtherDevice.h"
#include "Support/TempDir.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <unistd.h>

using namespace lumaro;
using test::namesIn;
using test::readFile;
using test::TempDir;

namespace {

// Another program that keeps taking the same names in a folder: it creates a file under one of them,
// exclusively, with contents only it knows, and later removes it again, but only after checking that
// the contents are still its own. Plain system calls, not the mover's table.
class NameTaker final {
public:
    NameTaker(std::string folder, std::vector<std::string> names)
        : folder_(std::move(folder)), names_(std::move(names)), thread_([this] { run(); }) {}
    ~NameTaker() { stop(); }
    NameTaker(const NameTaker&) = delete;
    NameTaker& operator=(const NameTaker&) = delete;

    void stop() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // Files of its own whose contents someone else replaced. After `stop`.
    [[nodiscard]] int overwritten() const { return overwritten_; }
    // The files it holds now, by name, with their contents. After `stop`.
    [[nodiscard]] const std::map<std::string, std::string>& owned() const { return owned_; }
    [[nodiscard]] int taken() const { return taken_; }

private:
    void run() {
        std::mt19937 random(std::random_device{}());
        std::uniform_int_distribution<size_t> pick(0, names_.size() - 1);
        for (std::uint64_t sequence = 0; !stopping_; ++sequence) {
            const std::string name = names_[pick(random)];
            const std::string path = folder_ + "/" + name;
            if (const auto it = owned_.find(name); it != owned_.end()) {
                if (readFile(path) != it->second) {
                    ++overwritten_; // leave the evidence where it is
                } else {
                    ::unlink(path.c_str());
                }
                owned_.erase(it);
                continue;
            }
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) continue;
            const std::string contents = "taker " + std::to_string(sequence);
            const bool written = ::write(fd, contents.data(), contents.size()) == ssize_t(contents.size());
            ::close(fd);
            if (written) {
                owned_[name] = contents;
                ++taken_;
            }
        }
        for (const auto& [name, contents] : owned_) {
            if (readFile(folder_ + "/" + name) != contents) ++overwritten_;
        }
    }

    const std::string folder_;
    const std::vector<std::string> names_;
    std::atomic<bool> stopping_ = false;
    int overwritten_ = 0;
    int taken_ = 0;
    std::map<std::string, std::string> owned_;
    std::thread thread_;
};

} // namespace

// Moves keep aiming at names that another program keeps taking: nothing is ever overwritten, each
// move either lands whole under a free (numbered) name or, when both may not be kept, fails with
// nameTaken and leaves its source; no temporary or placeholder remains.
TEST(MoverRace, NothingIsOverwrittenWhileAnotherProgramKeepsTakingTheNames) {
    enum class Way { rename, placeholder, copy };
    constexpr int kMoves = 200;
    for (const Way way : {Way::rename, Way::placeholder, Way::copy}) {
        for (const bool keepBoth : {true, false}) {
            SCOPED_TRACE(std::string(way == Way::rename        ? "exclusive rename"
                                     : way == Way::placeholder ? "placeholders"
                                                               : "copies to another device") +
                         (keepBoth ? ", keeping both" : ", refusing clashes"));
            if (way == Way::copy && test::OtherDeviceDir::unavailable()) {
                std::cout << "copies skipped: " << *test::OtherDeviceDir::unavailable() << "\n";
                continue;
            }
            TempDir tmp;
            std::optional<test::OtherDeviceDir> other;
            if (way == Way::copy) other.emplace();
            const std::string area = other ? other->path() : tmp.path();
            const std::string folder = area + "/Documents";
            const std::string kept = area + "/kept";
            test::makeFolders(folder);
            test::makeFolders(kept);
            InflightJournal journal(std::nullopt);
            sys::ScopedCalls calls;
            if (way == Way::placeholder) {
                calls->renameat2 = [](int, const char*, int, const char*, unsigned) {
                    errno = EINVAL;
                    return -1;
                };
            }

            std::vector<std::string> names;
            for (int n = 1; n <= (keepBoth ? 4 : 1); ++n)
                names.push_back(NumberedNames::numbered("Report.pdf", n));
            // Names no move wants: they stretch the spells in which a wanted name stays free or taken.
            for (const char* decoy : {"a", "b", "c", "d"})
                names.emplace_back(decoy);
            NameTaker taker(folder, names);
            int landed = 0, refused = 0;
            for (int i = 0; i < kMoves; ++i) {
                const std::string contents = "move " + std::to_string(i);
                const std::string source =
                    tmp.write("Downloads/" + std::to_string(i) + "/Report.pdf", contents);
                try {
                    const std::string placed =
                        Mover::move(test::into(source, folder, keepBoth), test::with(&journal, nullptr)).path;
                    ++landed;
                    ASSERT_EQ(readFile(placed), contents);
                    ASSERT_FALSE(std::filesystem::exists(source));
                    // Out of the way, so the next move races for the same few names.
                    std::filesystem::rename(placed, kept + "/" + std::to_string(i));
                } catch (const MoveError& error) {
                    ASSERT_FALSE(keepBoth) << error.sentence();
                    ASSERT_EQ(error, MoveError::nameTaken(folder + "/Report.pdf"));
                    ASSERT_EQ(readFile(source), contents) << "a refused move keeps its source";
                    ++refused;
                }
            }
            taker.stop();
            EXPECT_EQ(taker.overwritten(), 0);
            EXPECT_EQ(landed + refused, kMoves);
            for (const std::string& name : namesIn(kept))
                EXPECT_EQ(readFile(kept + "/" + name), "move " + name);
            std::vector<std::string> left;
            for (const auto& [name, contents] : taker.owned())
                left.push_back(name);
            EXPECT_EQ(namesIn(folder), left) << "only the other program's files are left";
            EXPECT_TRUE(journal.pending().empty());
            ::testing::Test::RecordProperty(std::to_string(static_cast<int>(way)) + (keepBoth ? "k" : "r"),
                                            std::to_string(refused) + " refused, " +
                                                std::to_string(taker.taken()) + " names taken by the other");
        }
    }
}

// A second download keeps landing under the name of a file being moved to another device, renamed
// onto it by another thread at a random moment around the end of the copy, where the source is checked
// and removed: the new file is never lost. It stays under that name or, when it arrived before the
// move looked, is moved in place of the first.
TEST(MoverRace, AFileRenamedOntoTheSourceAtTheEndOfACopyIsNeverLost) {
    if (const auto why = test::OtherDeviceDir::unavailable()) GTEST_SKIP() << *why;
    TempDir tmp;
    test::OtherDeviceDir other;
    const std::string folder = other / "Documents";
    const std::string source = tmp / "Downloads/Report.pdf";
    test::makeFolders(folder);
    test::makeFolders(tmp / "Downloads");
    // No journal: its flushed writes would stretch the end of a move far beyond the moment aimed at.
    constexpr int kMoves = 1000;
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // How long the end of a move takes, from the start of its commit: the span the racer aims at.
    std::chrono::nanoseconds end{std::chrono::microseconds(100)};

    int lost = 0, stayed = 0, movedInstead = 0;
    for (int i = 0; i < kMoves; ++i) {
        const std::string second = "second download " + std::to_string(i);
        test::writeFile(source, test::patternBytes(64u << 10, static_cast<std::uint64_t>(i) + 1));
        test::writeFile(tmp / "Downloads/incoming", second);
        // The starting gun: the copy is about to be put under its name.
        std::atomic<bool> committing = false, done = false;
        std::chrono::steady_clock::time_point committed;
        Mover::Hooks hooks;
        hooks.beforeCommit = [&](const std::string&) {
            committed = std::chrono::steady_clock::now();
            committing = true;
        };
        std::uniform_int_distribution<std::int64_t> pause(0, end.count() * 12 / 10);
        std::thread racer([&, wait = std::chrono::nanoseconds(pause(random))] {
            while (!committing && !done)
                std::this_thread::yield();
            // A busy wait: sleeping would overshoot a span this short.
            for (const auto until = std::chrono::steady_clock::now() + wait;
                 std::chrono::steady_clock::now() < until;) {
            }
            ::rename((tmp / "Downloads/incoming").c_str(), source.c_str());
        });
        try {
            (void)Mover::move(test::into(source, folder, true), test::with(nullptr, nullptr, hooks));
        } catch (const MoveError& error) {
            EXPECT_EQ(error, MoveError::changed(source)) << error.sentence();
        }
        done = true;
        if (committing) end = (end * 3 + (std::chrono::steady_clock::now() - committed)) / 4;
        racer.join();
        bool found = std::filesystem::exists(source) && readFile(source) == second;
        if (found) ++stayed;
        for (const std::string& name : namesIn(folder)) {
            if (!found && readFile(folder + "/" + name) == second) {
                found = true;
                ++movedInstead;
            }
            std::filesystem::remove(folder + "/" + name);
        }
        if (!found) ++lost;
        for (const std::string& name : namesIn(tmp / "Downloads"))
            ASSERT_EQ(name, "Report.pdf") << "left in the source's folder";
        std::filesystem::remove(source);
    }
    EXPECT_EQ(lost, 0);
    ::testing::Test::RecordProperty("outcomes", std::to_string(stayed) + " stayed, " +
                                                    std::to_string(movedInstead) + " moved instead");
}

// Another program keeps renaming new files onto the name of a file being moved within its drive or to
// the Trash (a browser finishing a second download of that name), at any moment, also between the
// mover's look and its rename: whatever a move answers is the file really at the place it answers, so
// its history entry can be undone; a file that was not the one looked at goes back beside its name.
// In a batch, which looks at the file through its held folder, as much as alone.
TEST(MoverRace, AMoveWithinADriveAnswersTheFileItReallyPlaced) {
    using Clock = std::chrono::steady_clock;
    constexpr int kMoves = 20'000;
    constexpr auto kLongest = std::chrono::seconds(4);
    enum class Way { folder, batch, trash };
    for (const Way way : {Way::folder, Way::batch, Way::trash}) {
        const bool toTrash = way == Way::trash;
        const char* const wayName = toTrash             ? "to the Trash"
                                    : way == Way::batch ? "in a batch"
                                                        : "into a folder";
        SCOPED_TRACE(wayName);
        TempDir tmp;
        test::ScopedEnv lumaroHome("LUMARO_HOME", nullptr);
        test::ScopedEnv home("HOME", (tmp / "home").c_str());
        test::ScopedEnv data("XDG_DATA_HOME", (tmp / "data").c_str());
        const std::string downloads = tmp / "Downloads";
        const std::string folder = tmp / "Documents";
        const std::string trashFiles = tmp / "data/Trash/files";
        const std::string source = downloads + "/Report.pdf";
        test::makeFolders(downloads);
        test::makeFolders(folder);

        std::atomic<bool> stopping = false;
        std::atomic<int> renamedOnto = 0;
        std::thread racer([&] {
            const std::string incoming = tmp / "incoming";
            for (int i = 0; !stopping; ++i) {
                test::writeFile(incoming, "second download " + std::to_string(i));
                if (::rename(incoming.c_str(), source.c_str()) == 0) ++renamedOnto;
                // A quiet moment now and then: on a loaded machine the racer alone would otherwise
                // win every race, and the moves that do place a file would go untried.
                if (i % 8 == 7) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        int moves = 0, placed = 0, changed = 0, wrong = 0;
        Mover::Batch batch;
        const auto start = Clock::now();
        const auto goOn = [&] {
            const auto spent = Clock::now() - start;
            return (moves < kMoves && spent < kLongest) || (placed == 0 && spent < 4 * kLongest);
        };
        for (; goOn(); ++moves) {
            test::writeFile(source, "first download");
            try {
                const Mover::Placed answer = toTrash ? Mover::trash(source)
                                             : way == Way::batch
                                                 ? Mover::move(test::into(source, folder, true), {}, batch)
                                                 : Mover::move(test::into(source, folder, true));
                ++placed;
                if (Mover::identity(answer.path) != answer.identity) ++wrong;
            } catch (const MoveError& error) {
                ASSERT_EQ(error, MoveError::changed(source)) << error.sentence();
                ++changed;
            }
            for (const std::string& place : {folder, trashFiles, tmp / "data/Trash/info"}) {
                if (std::filesystem::exists(place))
                    for (const std::string& name : namesIn(place))
                        std::filesystem::remove(place + "/" + name);
            }
            for (const std::string& name : namesIn(downloads))
                if (name != "Report.pdf") std::filesystem::remove(downloads + "/" + name);
        }
        stopping = true;
        racer.join();
        EXPECT_EQ(wrong, 0) << "of " << placed << " moves answered";
        EXPECT_GT(placed, 0);
        ::testing::Test::RecordProperty(toTrash             ? "trash"
                                        : way == Way::batch ? "batch"
                                                            : "folder",
                                        std::to_string(moves) + " moves, " + std::to_string(changed) +
                                            " found changed, " + std::to_string(renamedOnto.load()) +
                                            " renames onto the source");
        std::cout << wayName << ": " << moves << " moves, " << placed << " placed, " << changed
                  << " changed, " << wrong << " with another file's identity\n";
    }
}
