/*
 * Moves, trashes and undoes real files in a temporary folder, then checks both the answer and what
 * is left on disk. Where a real disk would not fail on demand, a test swaps single system calls
 * through sys::ScopedCalls, usually passing unrelated calls on to the real function. Mover hooks
 * give a test a moment just before a file is put in place, and the journal is read back to see
 * what was noted and when. The later tests share one Mover::Batch between several moves and check
 * that folders held open and delayed journal writes do not change where files land.
 */
#include "Helpers/MoverFiles.h"
#include "LumaroCore/Common/Uuid.h"
#include "LumaroCore/Facts/NumberedNames.h"
#include "LumaroCore/Moving/Mover.h"
#include "LumaroCore/Moving/MoverBatch.h"
#include "LumaroCore/Moving/Volumes.h"
#include "LumaroCore/Records/MoveError.h"
#include "LumaroCore/Rules/Destinations.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/Sys.h"
#include "Support/OtherDevice.h"
#include "Support/TempDir.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace lumaro;
using test::namesIn;
using test::readFile;
using test::TempDir;
using test::thrownBy;

namespace {

// Keeps the path from the answer and drops the rest of Mover::Placed. Tests that later undo with
// the file's identity call Mover::move themselves, because they need the whole result. No record
// is passed in the context, which is why a plain rename through here leaves the journal file
// unwritten.
std::string moveInto(const std::string& source, const std::string& folder, bool keepBoth,
                     const std::optional<std::string>& rename = std::nullopt,
                     const std::optional<std::string>& base = std::nullopt,
                     InflightJournal* journal = nullptr, const Mover::Hooks& hooks = {}) {
    return Mover::move(
               {.source = source, .folder = folder, .name = rename, .base = base, .keepBoth = keepBoth},
               {.journal = journal, .progress = nullptr, .hooks = hooks})
        .path;
}

// The history entry of a move, as the move describes it.
MoveRecord recordOf(const std::string& from, const Mover::Placed& placed) {
    MoveRecord record;
    record.id = Uuid::random();
    record.from = from;
    // Takes the new place from the move's own answer, so the record still describes the moved file
    // if the path is changed afterwards.
    Mover::recordPlacement(record, placed);
    return record;
}

// Builds the record from paths alone and examines whatever is at the new path now. Call it while
// the file is still there: if nothing can be examined, fileID and device stay unset and undo has
// no identity to compare.
MoveRecord recordOf(const std::string& from, const std::string& to) {
    MoveRecord record;
    record.id = Uuid::random();
    record.name = std::filesystem::path(to).filename().string();
    record.from = from;
    record.to = to;
    if (const auto identity = Mover::identity(to)) {
        record.fileID = identity->fileID;
        record.device = identity->device;
    }
    return record;
}

} // namespace

TEST(Mover, NumberedNamesKeepTheLastExtensionAndUniqueURLSkipsTakenNames) {
    struct Case {
        const char* name;
        int n;
        const char* expected;
    };
    // Numbers 0 and 1 leave the name as it is, so the first copy is unnumbered. The number goes
    // before the last extension, so "archive.tar.gz" becomes "archive.tar 2.gz", and a leading dot
    // does not start an extension, so ".bashrc" becomes ".bashrc 2".
    const Case cases[] = {
        {"Report.pdf", 1, "Report.pdf"}, {"Report.pdf", 2, "Report 2.pdf"},
        {"Makefile", 3, "Makefile 3"},   {"archive.tar.gz", 2, "archive.tar 2.gz"},
        {".bashrc", 2, ".bashrc 2"},     {"Invoice 2024.pdf", 10000, "Invoice 2024 10000.pdf"},
        {"Report.pdf", 0, "Report.pdf"},
    };
    for (const Case& each : cases)
        EXPECT_EQ(NumberedNames::numbered(each.name, each.n), each.expected) << each.name << " " << each.n;

    // Names at the length limit lose the end of their stem, never half a character, never the extension.
    const std::string accents = [] {
        std::string s;
        // Each accented letter takes two bytes in UTF-8, so this stem is 250 bytes long and a cut
        // at an odd byte would split a letter.
        for (int i = 0; i < 125; ++i)
            s += "é";
        return s;
    }();
    // With "a." in front the name is 254 bytes, nearly all of it extension.
    const std::string longExtension(252, 'x');
    struct Long {
        std::string name;
        int n;
        size_t limit;
        std::string expected;
    };
    // Limits count bytes. For number 2 the ending " 2.pdf" takes 6 of 255 bytes, leaving 249, and
    // the cut drops to 248 to keep the last letter whole. For 10000 the ending takes 10, leaving
    // 245, cut to 244. With a limit of 245 and no number, 241 bytes remain, cut to 240. In the
    // last case the extension and " 2" alone fill 255 bytes and leave no room for a stem, so the
    // whole name is cut to 253 bytes and the number goes at the end.
    const Long longCases[] = {
        {accents + ".pdf", 2, 255, accents.substr(0, 248) + " 2.pdf"},
        {accents + ".pdf", 10000, 255, accents.substr(0, 244) + " 10000.pdf"},
        {accents + ".pdf", 1, 245, accents.substr(0, 240) + ".pdf"},
        {accents + ".pdf", 1, 255, accents + ".pdf"},
        {"a." + longExtension, 2, 255, ("a." + longExtension).substr(0, 253) + " 2"},
    };
    for (const Long& each : longCases) {
        const std::string name = NumberedNames::numbered(each.name, each.n, each.limit);
        EXPECT_EQ(name, each.expected) << each.n << " " << each.limit;
        // Checked apart from the exact text, since a result cut to a whole letter may be shorter
        // than the limit but must not pass it.
        EXPECT_LE(name.size(), each.limit);
    }

    TempDir tmp;
    EXPECT_EQ(Mover::uniqueURL(tmp.path(), "a.txt"), tmp / "a.txt");
    tmp.write("a.txt");
    tmp.write("a 2.txt");
    // The plain name and number 2 are both taken, so the search goes on to 3.
    EXPECT_EQ(Mover::uniqueURL(tmp.path(), "a.txt"), tmp / "a 3.txt");
    // A link to nothing does not count as a file there.
    ASSERT_EQ(::symlink("nowhere", (tmp / "a 3.txt").c_str()), 0);
    EXPECT_EQ(Mover::uniqueURL(tmp.path(), "a.txt"), tmp / "a 3.txt");
}

// Follows one destination folder as it fills up, so each step depends on the names the earlier
// ones left there.
TEST(Mover, RenamesWithinAVolumeAndNumbersOrRefusesAClash) {
    TempDir tmp;
    const std::string folder = tmp.mkdirs("Documents");
    tmp.write("Documents/Report.pdf", "old");
    InflightJournal journal(tmp / "data/inflight.json");

    const std::string first = tmp.write("Downloads/Report.pdf", "first");
    // Read before the move, because the source path no longer leads to the file afterwards.
    const auto before = Mover::identity(first);
    EXPECT_EQ(moveInto(first, folder, true, std::nullopt, std::nullopt, &journal), folder + "/Report 2.pdf");
    EXPECT_EQ(Mover::identity(folder + "/Report 2.pdf"), before) << "a rename keeps the file itself";
    // "Report.pdf" and "Report 2.pdf" are both there by now, so the next free number is 3.
    EXPECT_EQ(moveInto(tmp.write("Downloads/Report.pdf", "second"), folder, true), folder + "/Report 3.pdf");

    const std::string third = tmp.write("Downloads/Report.pdf", "third");
    // Without keepBoth a clash is an error that names the taken path, and the source must stay
    // where it was. The next move relies on that, as it uses the same file again.
    EXPECT_EQ(thrownBy([&] { (void)moveInto(third, folder, false); }),
              MoveError::nameTaken(folder + "/Report.pdf"));
    EXPECT_EQ(readFile(third), "third");

    // A new name is used as given, and numbered like any other.
    tmp.write("Documents/Invoice 2024.pdf", "taken");
    EXPECT_EQ(moveInto(third, folder, true, "Invoice 2024.pdf"), folder + "/Invoice 2024 2.pdf");

    EXPECT_EQ(readFile(folder + "/Report.pdf"), "old");
    EXPECT_EQ(readFile(folder + "/Report 2.pdf"), "first");
    EXPECT_EQ(readFile(folder + "/Report 3.pdf"), "second");
    EXPECT_EQ(readFile(folder + "/Invoice 2024 2.pdf"), "third");
    EXPECT_EQ(readFile(folder + "/Invoice 2024.pdf"), "taken");
    EXPECT_TRUE(namesIn(tmp / "Downloads").empty());
    // Holds because this move carries no history record. With one in the context a rename does
    // write the journal, as the batch test at the end counts.
    EXPECT_FALSE(std::filesystem::exists(tmp / "data/inflight.json")) << "a rename needs no journal";
}

TEST(Mover, GivesUpWithEEXISTWhenEveryNumberedNameIsTaken) {
    TempDir tmp;
    const std::string source = tmp.write("Downloads/Report.pdf", "mine");
    const std::string folder = tmp.mkdirs("Documents");
    sys::ScopedCalls calls;
    // Makes each attempt look as if another program had just taken the name, although the folder
    // is really empty.
    calls->renameat2 = [](int, const char*, int, const char*, unsigned) {
        errno = EEXIST;
        return -1;
    };
    int attempts = 0;
    Mover::Hooks hooks;
    // The hook runs once for each name tried, so its count shows how far the numbering went before
    // giving up.
    hooks.beforeCommit = [&](const std::string&) { ++attempts; };
    EXPECT_EQ(
        thrownBy([&] { (void)moveInto(source, folder, true, std::nullopt, std::nullopt, nullptr, hooks); }),
        MoveError::failed(source, EEXIST));
    // The search is bounded: after maxNumber attempts the move ends with an error about the source
    // and does not go on looking.
    EXPECT_EQ(attempts, NumberedNames::maxNumber);
    EXPECT_EQ(readFile(source), "mine");
}

TEST(Mover, RefusesALockedFileBeforeCreatingAnyFolder) {
    // Either attribute alone must be enough to refuse, so each gets its own temporary folder and
    // its own run.
    for (const unsigned attribute : {STATX_ATTR_IMMUTABLE, STATX_ATTR_APPEND}) {
        SCOPED_TRACE(attribute);
        TempDir tmp;
        const std::string source = tmp.write("Downloads/Report.pdf", "mine");
        sys::ScopedCalls calls;
        // Setting these attributes for real takes privileges a test run normally lacks, so the
        // lock is reported through the replaced calls.
        test::reportLocked(*calls, source, attribute);
        EXPECT_EQ(thrownBy([&] { (void)moveInto(source, tmp / "Documents/New", true); }),
                  MoveError::locked(source));
        // Looks at the parent of the folder asked for, so a half-made path would show as well.
        EXPECT_FALSE(std::filesystem::exists(tmp / "Documents"));
        EXPECT_EQ(thrownBy([&] { (void)Mover::trash(source); }), MoveError::locked(source));
        // The folder "Desktop" was never made, so this also fixes the order of the checks: the
        // lock is reported ahead of the missing folder.
        EXPECT_EQ(thrownBy([&] { (void)Mover::undo(recordOf(tmp / "Desktop/Report.pdf", source)); }),
                  MoveError::locked(source));
        EXPECT_EQ(readFile(source), "mine");
    }
}

TEST(Mover, PreparesTheDestinationFolderOrSaysWhyItCannot) {
    // A random name under /mnt, so no drive on the test machine can be mounted there.
    const std::string absentDrive = "/mnt/lumaro-absent-" + Uuid::random().string();
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> arrange;
        const char* folder;
        std::optional<std::string> base; // relative to the temporary folder unless absolute
        std::function<void(sys::Calls&)> install;
        // Doubles as the choice of what is expected: when it is empty the move must succeed,
        // otherwise it gives the exact error for this run's temporary paths.
        std::function<MoveError(const TempDir&, const std::string& source)> error; // none: it moves
    };
    // With a base, folders are made only below it and the base must already exist; a missing base
    // is an error, reported as an unconnected drive when its path lies on one. Without a base the
    // whole missing path is made.
    const Case cases[] = {
        {"missing sub-folders below an existing base are made",
         [](const TempDir& t) { t.mkdirs("Documents"); }, "Documents/Taxes/2026", "Documents", nullptr,
         nullptr},
        {"without a base a missing folder is always made", nullptr, "Elsewhere/Deep", std::nullopt, nullptr,
         nullptr},
        {"a missing base that is no drive", nullptr, "Documents/Taxes", "Documents", nullptr,
         [](const TempDir& t, const std::string&) { return MoveError::destinationMissing(t / "Documents"); }},
        {"a base on a drive that is not connected", nullptr, "Documents/Taxes", absentDrive + "/Photos",
         nullptr,
         [&](const TempDir&, const std::string&) { return MoveError::driveNotConnected(absentDrive); }},
        {"a file where the folder should be", [](const TempDir& t) { t.write("Documents", "a file"); },
         "Documents", std::nullopt, nullptr,
         [](const TempDir& t, const std::string&) { return MoveError::destinationMissing(t / "Documents"); }},
        {"a folder the system does not let us make", nullptr, "Locked/Inner", std::nullopt,
         [](sys::Calls& c) {
             // EACCES becomes notPermitted and names the folder asked for, not the parent at which
             // mkdir failed.
             c.mkdir = [](const char*, mode_t) {
                 errno = EACCES;
                 return -1;
             };
         },
         [](const TempDir& t, const std::string&) { return MoveError::notPermitted(t / "Locked/Inner"); }},
        {"a folder on a read-only drive", nullptr, "ReadOnly/Inner", std::nullopt,
         [](sys::Calls& c) {
             // A read-only file system gives the same answer as missing rights, so the two error
             // numbers must stay mapped together.
             c.mkdir = [](const char*, mode_t) {
                 errno = EROFS;
                 return -1;
             };
         },
         [](const TempDir& t, const std::string&) { return MoveError::notPermitted(t / "ReadOnly/Inner"); }},
        {"a folder that fails to be made", nullptr, "Broken", std::nullopt,
         [](sys::Calls& c) {
             // An error number with no meaning of its own here is kept, so the answer carries EIO
             // along with the folder.
             c.mkdir = [](const char*, mode_t) {
                 errno = EIO;
                 return -1;
             };
         },
         [](const TempDir& t, const std::string&) { return MoveError::failed(t / "Broken", EIO); }},
        {"a name that is not one component", nullptr, "Documents", std::nullopt, nullptr,
         [](const TempDir&, const std::string& source) { return MoveError::failed(source, EINVAL); }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        TempDir tmp;
        if (each.arrange) each.arrange(tmp);
        // Written ahead of the replaced calls below, so a failing mkdir concerns the move and not
        // the setup.
        const std::string source = tmp.write("Downloads/a.txt", "data");
        const std::string folder = tmp / each.folder;
        std::optional<std::string> base;
        // For example "Documents" becomes a folder inside the temporary one, while a path under
        // /mnt is used unchanged.
        if (each.base) base = each.base->starts_with('/') ? *each.base : tmp / *each.base;
        // The branch is picked by the case's label, so a label that starts with "a name" must be
        // kept for the case that tries bad names.
        const bool badName = std::string_view(each.name).starts_with("a name");
        sys::ScopedCalls calls;
        if (each.install) each.install(*calls);
        if (badName) {
            for (const char* name : {"../a.txt", "sub/a.txt", ".", "..", ""}) {
                EXPECT_EQ(thrownBy([&] { (void)moveInto(source, folder, true, name); }),
                          each.error(tmp, source))
                    << name;
            }
            // The name is checked before the folder is prepared: a refused name leaves no new
            // folder behind, although no base was given and the folder would otherwise be made.
            EXPECT_FALSE(std::filesystem::exists(folder));
        } else if (each.error) {
            EXPECT_EQ(thrownBy([&] { (void)moveInto(source, folder, true, std::nullopt, base); }),
                      each.error(tmp, source));
        } else {
            EXPECT_EQ(moveInto(source, folder, true, std::nullopt, base), folder + "/a.txt");
        }
        // The source must be gone exactly when the move succeeded; each failure leaves it in
        // place.
        EXPECT_EQ(std::filesystem::exists(source), each.error != nullptr);
    }
}

TEST(Mover, NamesTheDriveThatIsNotConnected) {
    // Set before the standard layout is taken, because the lists of drives include folders named
    // after the user.
    test::ScopedEnv user("USER", "ada");
    const Destinations::ScopedLayout standard{Destinations::Layout::standard()}; // ada's drives
    const std::string absent = "lumaro-absent-" + Uuid::random().string();
    struct Case {
        std::string path;
        std::optional<std::string> volume;
    };
    // The answer is the path cut off just below the list that holds the drive.
    // "/media/ada/X/Photos/2026" gives "/media/ada/X", since the user's own list is the closer
    // match, while "/media/X/Photos" gives "/media/X". Paths outside the lists give none, even
    // when they do not exist.
    const Case cases[] = {
        {"/media/ada/" + absent + "/Photos/2026", "/media/ada/" + absent},
        {"/run/media/ada/" + absent + "/Photos", "/run/media/ada/" + absent},
        {"/media/" + absent + "/Photos", "/media/" + absent},
        {"/mnt/" + absent, "/mnt/" + absent},
        {"/media/ada", std::nullopt}, // the list of the user's drives, not a drive
        {"/mnt", std::nullopt},
        {"/home/ada/" + absent, std::nullopt},
        {"/Volumes/" + absent, std::nullopt},
    };
    for (const Case& each : cases)
        EXPECT_EQ(Volumes::unmountedVolume(each.path, Destinations::driveLists()), each.volume) << each.path;
}

// Covers the fallback for file systems that cannot rename without overwriting: an empty file
// claims the name, is checked, and is then replaced by an ordinary rename.
TEST(Mover, ClaimsANameWithAPlaceholderWhereRenameCannotRefuseOne) {
    struct Case {
        const char* name;
        // Runs as the file is put over the placeholder; answers what rename should answer.
        std::function<int(const std::string& from, const std::string& to)> rename;
        // Another program replaces the placeholder between its making and its check.
        bool meddle;
        std::optional<std::string> landsAs; // relative to the folder; none: fails
    };
    const Case cases[] = {
        {"a free name", nullptr, false, "Report 2.pdf"},
        {"a placeholder someone else replaced", nullptr, true, "Report 3.pdf"},
        {"a rename that fails",
         [](const std::string&, const std::string&) {
             errno = EIO;
             return -1;
         },
         false, std::nullopt},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        TempDir tmp;
        const std::string folder = tmp.mkdirs("Documents");
        // "Report.pdf" is taken, so number 2 is the first name the move tries to claim.
        const std::string second = folder + "/Report 2.pdf";
        bool meddled = false;
        tmp.write("Documents/Report.pdf", "old");
        const std::string source = tmp.write("Downloads/Report.pdf", "mine");
        InflightJournal journal(tmp / "data/inflight.json");
        std::vector<InflightJournal::Entry> seen;
        sys::ScopedCalls calls;
        // EINVAL is how Linux reports a file system that does not support the rename flags. Unlike
        // EEXIST it sends the move to the placeholder way, not to the next number.
        calls->renameat2 = [](int, const char*, int, const char*, unsigned) {
            errno = EINVAL;
            return -1;
        };
        // The placeholder is closed right after it is made; the check comes after.
        calls->close = [&, real = sys::systemCalls().close](int fd) {
            const int result = real(fd);
            // Size zero at this path is how the fresh placeholder is recognised, since close is
            // called for other files too.
            if (const auto stat = sys::statPath(second); each.meddle && !meddled && stat && stat->size == 0) {
                // Set before the file is replaced, so a close made during the replacement cannot
                // start it a second time.
                meddled = true;
                ::unlink(second.c_str());
                test::writeFile(second, "someone else's");
            }
            return result;
        };
        calls->renameat = [&, real = sys::systemCalls().renameat](int a, const char* from, int b,
                                                                  const char* to) {
            // Other renames pass straight through; just the one that takes the source to its
            // claimed name is watched.
            if (std::string_view(from) != source) return real(a, from, b, to);
            // Reads the journal at the last moment before the rename, when the placeholder is on
            // disk and would be left behind if the program stopped.
            seen = journal.pending();
            return each.rename ? each.rename(from, to) : real(a, from, b, to);
        };

        if (each.landsAs) {
            EXPECT_EQ(moveInto(source, folder, true, std::nullopt, std::nullopt, &journal),
                      folder + "/" + *each.landsAs);
            EXPECT_EQ(readFile(folder + "/" + *each.landsAs), "mine");
            // When the first placeholder was replaced, its entry must already be gone, leaving the
            // one for "Report 3.pdf".
            ASSERT_EQ(seen.size(), 1u) << "the placeholder is in the journal while it exists";
            EXPECT_TRUE(seen[0].placeholder);
            EXPECT_EQ(seen[0].path, folder + "/" + *each.landsAs);
            EXPECT_TRUE(seen[0].identity) << "identified, so a sweep may remove it";
        } else {
            // The error names the claimed path rather than the source, and the failed move cleans
            // up its empty file.
            EXPECT_EQ(
                thrownBy([&] { (void)moveInto(source, folder, true, std::nullopt, std::nullopt, &journal); }),
                MoveError::failed(folder + "/Report 2.pdf", EIO));
            EXPECT_EQ(readFile(source), "mine");
            EXPECT_EQ(namesIn(folder), std::vector<std::string>{"Report.pdf"}) << "the placeholder is gone";
        }
        EXPECT_EQ(readFile(folder + "/Report.pdf"), "old");
        if (each.meddle) {
            EXPECT_TRUE(meddled);
            // The file put there by someone else is neither overwritten nor removed; the move just
            // goes on to the next number.
            EXPECT_EQ(readFile(second), "someone else's");
        }
        EXPECT_TRUE(journal.pending().empty());
        // Here the journal file does exist, unlike after a plain rename: an entry was written for
        // the placeholder and then taken out again.
        EXPECT_EQ(readFile(tmp / "data/inflight.json"), "[]");
    }
}

TEST(Mover, IdentityIsThePathsOwnAndVolumesAreComparedByDeviceAndMount) {
    TempDir tmp;
    const std::string file = tmp.write("a.txt", "data");
    ASSERT_EQ(::symlink(file.c_str(), (tmp / "link").c_str()), 0);
    const auto target = Mover::identity(file), link = Mover::identity(tmp / "link");
    ASSERT_TRUE(target && link);
    EXPECT_NE(target->fileID, link->fileID) << "a link is examined itself, not followed";
    EXPECT_EQ(target->fileID, sys::statPath(file)->fileID);
    // Nothing at the path gives an empty identity and no exception.
    EXPECT_FALSE(Mover::identity(tmp / "missing"));

    // A source that cannot be examined counts as not crossing, whatever the destination is.
    EXPECT_FALSE(Mover::crossesVolumes(tmp / "missing", "/dev/shm"));
    EXPECT_FALSE(Mover::crossesVolumes(file, tmp.path()));
    // None of the three folders exists, so the answer comes from the temporary folder above them.
    EXPECT_FALSE(Mover::crossesVolumes(file, tmp / "not/yet/made"))
        << "judged by the nearest existing folder";
    // The positive case needs a second device, which not each machine offers, so it is left out
    // where there is none.
    if (!test::OtherDeviceDir::unavailable()) {
        test::OtherDeviceDir other;
        EXPECT_TRUE(Mover::crossesVolumes(file, other / "not/yet/made"));
    }
}

TEST(Mover, UndoPutsTheFileBackOrSaysWhyNot) {
    TempDir tmp;
    const std::string folder = tmp.mkdirs("Documents");

    // Gone since.
    const Mover::Placed gonePlaced =
        Mover::move(test::into(tmp.write("Downloads/gone.txt", "x"), folder, true));
    const std::string gone = gonePlaced.path;
    const MoveRecord goneRecord = recordOf(tmp / "Downloads/gone.txt", gonePlaced);
    std::filesystem::remove(gone);
    EXPECT_EQ(thrownBy([&] { (void)Mover::undo(goneRecord); }), MoveError::nothingToUndo(gone));

    // Replaced by another file of the same name: nothing is moved.
    const Mover::Placed placed = Mover::move(test::into(tmp.write("Downloads/a.txt", "mine"), folder, true));
    const std::string moved = placed.path;
    const MoveRecord record = recordOf(tmp / "Downloads/a.txt", placed);
    EXPECT_EQ(record.to, moved);
    EXPECT_EQ(record.name, "a.txt");
    // Keeps the first file alive under another name. Were it deleted, the file system could give
    // its number to the new file, and the two might look the same.
    std::filesystem::rename(moved, tmp / "kept");
    tmp.write("Documents/a.txt", "another");
    EXPECT_EQ(thrownBy([&] { (void)Mover::undo(record); }), MoveError::replaced(moved));
    EXPECT_EQ(readFile(moved), "another");
    std::filesystem::remove(moved);
    // The original goes back to its moved place, since the following steps undo the same record.
    std::filesystem::rename(tmp / "kept", moved);

    // The former folder is gone (a drive's mount point left empty): it is not made again.
    std::filesystem::remove_all(tmp / "Downloads");
    EXPECT_EQ(thrownBy([&] { (void)Mover::undo(record); }), MoveError::destinationMissing(tmp / "Downloads"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "Downloads"));
    EXPECT_EQ(readFile(moved), "mine");

    // The former folder is back, and then the former name taken by a new file.
    std::filesystem::create_directories(tmp / "Downloads");
    // The two refused attempts changed nothing, so the same record still works once the folder
    // exists again.
    EXPECT_EQ(Mover::undo(record).path, tmp / "Downloads/a.txt");
    EXPECT_EQ(readFile(tmp / "Downloads/a.txt"), "mine");
    const MoveRecord second =
        recordOf(tmp / "Downloads/a.txt", Mover::move(test::into(tmp / "Downloads/a.txt", folder, true)));
    tmp.write("Downloads/a.txt", "new download");
    // Undo numbers the former name on a clash, like a move that keeps both, so the new download is
    // left untouched.
    EXPECT_EQ(Mover::undo(second).path, tmp / "Downloads/a 2.txt");
    EXPECT_EQ(readFile(tmp / "Downloads/a 2.txt"), "mine");
    EXPECT_EQ(readFile(tmp / "Downloads/a.txt"), "new download");

    // A record without an identity cannot tell a replaced file: it moves what is there.
    const std::string third = moveInto(tmp.write("Downloads/b.txt", "b"), folder, true);
    MoveRecord bare = recordOf(tmp / "Downloads/b.txt", third);
    // Clearing fileID is enough to leave undo without an identity check, even though device is
    // still set.
    bare.fileID.reset();
    EXPECT_EQ(Mover::undo(bare).path, tmp / "Downloads/b.txt");
}

// A name as long as the file system allows still gets a numbered name that fits, when kept beside
// another, and when put back by undo beside a file that took its name.
TEST(Mover, NumbersANameAtTheLengthLimit) {
    TempDir tmp;
    // 251 letters and ".pdf" make 255 bytes, the usual limit for one name on Linux.
    const std::string name = std::string(251, 'r') + ".pdf";
    const std::string folder = tmp.mkdirs("Documents");
    tmp.write("Documents/" + name, "old");
    const std::string source = tmp.write("Downloads/" + name, "mine");
    const Mover::Placed placed = Mover::move(test::into(source, folder, true));
    // " 2.pdf" takes 6 bytes, so the stem loses two letters: 249 + 6 = 255.
    EXPECT_EQ(placed.path, folder + "/" + std::string(249, 'r') + " 2.pdf");
    EXPECT_EQ(readFile(placed.path), "mine");

    tmp.write("Downloads/" + name, "a new download");
    MoveRecord record = recordOf(source, placed);
    // The former name is taken again, so the file put back gets the same shortened, numbered form
    // and not a name of 257 bytes.
    EXPECT_EQ(Mover::undo(record).path, tmp / "Downloads/" + std::string(249, 'r') + " 2.pdf");
    EXPECT_EQ(readFile(tmp / "Downloads/" + name), "a new download");
}

// The destination folder is swapped for a link to another folder just before the file is put there:
// the file still lands in the folder that was chosen and checked, and the answer says where that is.
TEST(Mover, AFolderSwappedForALinkBeforeTheCommitCannotSendTheFileElsewhere) {
    for (const bool across : {false, true}) {
        SCOPED_TRACE(across ? "copied to another volume" : "renamed");
        TempDir tmp;
        const std::string folder = tmp.mkdirs("Documents");
        const std::string elsewhere = tmp.mkdirs("Elsewhere");
        const std::string source = tmp.write("Downloads/a.txt", "mine");
        InflightJournal journal(tmp / "data/inflight.json");
        sys::ScopedCalls calls;
        if (across) {
            calls->renameat2 = [&, real = sys::systemCalls().renameat2](int a, const char* from, int b,
                                                                        const char* to, unsigned flags) {
                // Reports another volume just for the rename of the source itself. The move then
                // copies, and the renames that belong to the copy still reach the real call.
                if (std::string_view(from) == source) {
                    errno = EXDEV;
                    return -1;
                }
                return real(a, from, b, to, flags);
            };
        }
        bool swapped = false;
        Mover::Hooks hooks;
        hooks.beforeCommit = [&](const std::string&) {
            // The hook may run again for a later attempt; a second swap would rename the link
            // instead of the folder.
            if (std::exchange(swapped, true)) return;
            // The folder that was checked lives on as "Moved" while its old path leads to
            // "Elsewhere". A commit that looked the path up again would therefore land in the
            // wrong folder.
            std::filesystem::rename(folder, tmp / "Moved");
            std::filesystem::create_directory_symlink(elsewhere, folder);
        };

        const Mover::Placed placed =
            Mover::move(test::into(source, folder, true), test::with(&journal, nullptr, hooks));
        EXPECT_TRUE(swapped);
        // The answer is a path with its links resolved, and the temporary folder may itself lie
        // behind one, so the expected path is resolved too.
        const std::string moved = std::filesystem::canonical(tmp / "Moved").string();
        EXPECT_EQ(placed.path, moved + "/a.txt");
        EXPECT_EQ(readFile(moved + "/a.txt"), "mine");
        // Also shows that the copying run leaves no partial file beside the result.
        EXPECT_EQ(namesIn(moved), std::vector<std::string>{"a.txt"});
        EXPECT_TRUE(namesIn(elsewhere).empty());
        EXPECT_FALSE(std::filesystem::exists(source));
        EXPECT_TRUE(journal.pending().empty());
    }

    // A folder that is a link when the move begins is followed, and the answer names the real place.
    TempDir tmp;
    const std::string real = tmp.mkdirs("Real");
    std::filesystem::create_directory_symlink(real, tmp / "Link");
    EXPECT_EQ(Mover::move(test::into(tmp.write("Downloads/b.txt", "b"), tmp / "Link", true)).path,
              std::filesystem::canonical(real).string() + "/b.txt");
    EXPECT_EQ(readFile(real + "/b.txt"), "b");
}

// A batch opens each destination folder once. A folder renamed away takes the move under way, which
// says where the file went; the next move goes to the path again. A folder removed since the last move
// is opened afresh, as a move of its own would.
TEST(Mover, ABatchHoldsEachFolderOpenWhileItsPathStillLeadsThere) {
    TempDir tmp;
    const std::string folder = tmp.mkdirs("Documents/Scans");
    // Given as the base so that "Scans" may be made again below it after being renamed away.
    const std::string base = tmp / "Documents";
    const std::string renamed = tmp / "Documents/Old Scans";
    int folderOpens = 0;
    sys::ScopedCalls calls;
    calls->open = [&, real = sys::systemCalls().open](const char* path, int flags, mode_t mode) {
        // Compares the text of the path, so opening "Documents" or the source's folder does not
        // count.
        if (path == folder) ++folderOpens;
        return real(path, flags, mode);
    };
    Mover::Batch batch;
    const auto moveOne = [&](const std::string& name) {
        const std::string source = tmp.write("Downloads/" + name, name);
        return Mover::move({.source = source, .folder = folder, .name = std::nullopt, .base = base, .keepBoth = true},
                           {}, batch)
            .path;
    };

    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"})
        EXPECT_EQ(moveOne(name), folder + "/" + name);
    EXPECT_EQ(folderOpens, 1);

    std::filesystem::rename(folder, renamed);
    // The batch still holds the folder open under its new name, so this file follows it there, and
    // the answer gives the new path rather than the one asked for.
    EXPECT_EQ(moveOne("d.pdf"), renamed + "/d.pdf");
    EXPECT_EQ(moveOne("e.pdf"), folder + "/e.pdf") << "made again at its path";
    EXPECT_EQ(namesIn(renamed), (std::vector<std::string>{"a.pdf", "b.pdf", "c.pdf", "d.pdf"}));

    std::filesystem::remove_all(folder);
    // The path exists again but leads to a different folder. A check that the path exists would
    // not be enough; the held folder has to be compared with what is there now.
    std::filesystem::create_directory(folder);
    EXPECT_EQ(moveOne("f.pdf"), folder + "/f.pdf");
    // "e.pdf" went away with the removed folder, so "f.pdf" stands alone.
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"f.pdf"}));
}

// The folder a batch's sources come from is replaced between two moves (renamed away, a new one made
// at its path): the next move takes the file at the source's path, as a move of its own would, and
// leaves alone what has that name in the folder renamed away.
TEST(Mover, ABatchMovesTheFileAtTheSourcePathAfterItsFolderIsReplaced) {
    // The two runs catch different mistakes of a folder held open too long: with the same name in
    // the old folder the wrong file would be moved, without it the file would seem to be missing.
    for (const bool sameNameInOld : {false, true}) {
        SCOPED_TRACE(sameNameInOld ? "the old folder has a file of that name" : "the old folder does not");
        TempDir tmp;
        const std::string folder = tmp.mkdirs("Documents");
        Mover::Batch batch;
        const auto moveOne = [&](const std::string& source) {
            return Mover::move({.source = source,
                                .folder = folder,
                                .name = std::nullopt,
                                .base = std::nullopt,
                                .keepBoth = true},
                               {}, batch);
        };
        (void)moveOne(tmp.write("Downloads/a.pdf", "a"));

        std::filesystem::rename(tmp / "Downloads", tmp / "Old");
        if (sameNameInOld) (void)tmp.write("Old/b.pdf", "old");
        const std::string source = tmp.write("Downloads/b.pdf", "new");
        const auto placed = moveOne(source);

        EXPECT_EQ(placed.path, folder + "/b.pdf");
        EXPECT_EQ(readFile(folder + "/b.pdf"), "new");
        EXPECT_FALSE(std::filesystem::exists(source));
        // In the first run the old folder ends up empty, as "a.pdf" left it before the swap; in
        // the second its own "b.pdf" must remain.
        EXPECT_EQ(namesIn(tmp / "Old"),
                  sameNameInOld ? std::vector<std::string>{"b.pdf"} : std::vector<std::string>{});
    }
}

// A batch spread over many folders holds only a few of them open at once.
TEST(Mover, ABatchOverManyFoldersHoldsFewDescriptors) {
    TempDir tmp;
    // Listing the folder opens a descriptor of its own, but it does so in both counts and drops
    // out of the difference.
    const auto openDescriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    const auto before = openDescriptors();
    Mover::Batch batch;
    for (int i = 0; i < 100; ++i) {
        const std::string folder = tmp.mkdirs("Sorted/" + std::to_string(i));
        const std::string source = tmp.write("Downloads/" + std::to_string(i) + ".pdf", "x");
        EXPECT_EQ(Mover::move({.source = source, .folder = folder, .name = std::nullopt, .base = std::nullopt,
                               .keepBoth = false},
                              {}, batch)
                      .path,
                  folder + "/" + std::to_string(i) + ".pdf");
    }
    // Measured while the batch is still alive, since its end would release what it holds. Keeping
    // each of the 100 folders open would exceed the bound, which leaves some room for other
    // descriptors.
    EXPECT_LE(openDescriptors() - before, 40);
}

// Renames in a batch write their journal once each, before the rename: a history entry is written
// with the next move's entry, and the last ones when the batch ends. Alone, a rename writes its entry
// before it returns.
TEST(Mover, RenamesInABatchWriteTheJournalOncePerMove) {
    TempDir tmp;
    const std::string journalFile = tmp / "data/inflight.json";
    const std::string folder = tmp.mkdirs("Documents");
    int writes = 0;
    sys::ScopedCalls calls;
    calls->rename = [&, real = sys::systemCalls().rename](const char* from, const char* to) {
        // The journal is replaced as a whole by a rename onto its path, so counting those renames
        // counts the writes.
        if (to == journalFile) ++writes;
        return real(from, to);
    };
    InflightJournal journal(journalFile);
    const auto moveOne = [&](const std::string& name, Mover::Batch* batch) {
        MoveRecord entry;
        entry.id = Uuid::random();
        entry.from = tmp.write("Downloads/" + name, name);
        const Mover::Request request{.source = entry.from,
                                     .folder = folder,
                                     .name = std::nullopt,
                                     .base = std::nullopt,
                                     .keepBoth = true};
        // The record makes the move note its history entry in the journal, which the renames
        // without one earlier do not.
        const Mover::Context context{.journal = &journal, .progress = nullptr, .hooks = {}, .record = entry};
        return batch ? Mover::move(request, context, *batch) : Mover::move(request, context);
    };
    // Reads the file through a new journal, so it sees what a restarted program would find and not
    // what is still waiting in memory.
    const auto onDisk = [&] { return InflightJournal(journalFile).finishedRecords().size(); };

    {
        // The inner block sets the moment the batch ends, which is when the last finished entry is
        // written.
        Mover::Batch batch;
        for (const char* name : {"a.pdf", "b.pdf", "c.pdf"})
            (void)moveOne(name, &batch);
        EXPECT_EQ(writes, 3);
        // The write for "a.pdf" carries no finished move, the one for "b.pdf" carries one and the
        // one for "c.pdf" two. The third entry is still in memory.
        EXPECT_EQ(onDisk(), 2u) << "each move's entry carries the finished moves before it";
    }
    EXPECT_EQ(writes, 4);
    EXPECT_EQ(onDisk(), 3u) << "the batch's end writes the last";

    (void)moveOne("d.pdf", nullptr);
    // A move alone writes twice, once before the rename and once with its finished entry, so 4
    // becomes 6.
    EXPECT_EQ(writes, 6);
    EXPECT_EQ(onDisk(), 4u);
    // Finished entries stay in the journal until it is told that they have been saved; then they
    // are dropped and the file is left as an empty list.
    journal.saved(journal.finishedRecords());
    EXPECT_EQ(readFile(journalFile), "[]");
}
