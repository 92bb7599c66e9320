/*
 * Sends real files to the Trash with Mover::trash, brings them back with Mover::undo, and checks
 * the returned paths against what then lies in the Trash's files and info folders. The tests that
 * move files set up a TrashHome, which keeps the data folder inside a temporary one; one of them
 * also uses /dev/shm as a second drive. Refusals by the system are played by replacing single
 * entries of the call table through sys::ScopedCalls. Escaping is tested on plain strings.
 */
#include "Helpers/MoverFiles.h"
#include "LumaroCore/Common/Uuid.h"
#include "LumaroCore/Moving/Mover.h"
#include "LumaroCore/Moving/Trash.h"
#include "LumaroCore/Records/MoveError.h"
#include "Platform/System/Sys.h"
#include "Support/OtherDevice.h"
#include "Support/TempDir.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <unistd.h>

using namespace lumaro;
using test::namesIn;
using test::readFile;
using test::TempDir;
using test::thrownBy;

namespace {

// A home whose data folder is a fresh folder named by $XDG_DATA_HOME.
struct TrashHome {
    // Must stay the first member: the paths below are built from it, and as members are destroyed
    // in reverse order it outlives the variables that point into it.
    TempDir tmp;
    test::ScopedEnv lumaroHome{"LUMARO_HOME", nullptr};
    test::ScopedEnv home{"HOME", (tmp / "home").c_str()};
    test::ScopedEnv data{"XDG_DATA_HOME", (tmp / "data").c_str()};
    std::string trash = tmp / "data/Trash";
};

MoveRecord trashRecord(const std::string& from, const std::string& to) {
    MoveRecord record;
    record.from = from;
    record.to = to;
    record.toTrash = true;
    return record;
}

// Meant for regex_match, so an extra line or a missing last newline fails it. Capture 1 is the
// escaped path; a newline in a name is written as %0A, so the path stays on its line.
const std::regex kInfo(R"(\[Trash Info\]\nPath=([^\n]*)\nDeletionDate=\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\n)");

// The Path line of an info file, or "" when the file does not have the expected form.
std::string pathLine(const std::string& infoFile) {
    // The match holds iterators into this string, so it must outlive the match; str() then copies
    // the path out.
    const std::string text = readFile(infoFile);
    std::smatch match;
    return std::regex_match(text, match, kInfo) ? match[1].str() : std::string();
}

} // namespace

TEST(Trash, PutsAFileInTheHomeTrashWithItsInfoAndUndoTakesItOutAgain) {
    TrashHome h;
    const std::string first = h.tmp.write("home/Downloads/Report 50%.pdf", "first");
    const std::string placed = Mover::trash(first).path;
    EXPECT_EQ(placed, h.trash + "/files/Report 50%.pdf");
    EXPECT_EQ(readFile(placed), "first");
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_EQ(pathLine(h.trash + "/info/Report 50%.pdf.trashinfo"),
              Trash::escaped(h.tmp.path()) + "/home/Downloads/Report%2050%25.pdf");
    EXPECT_EQ(std::filesystem::status(h.trash).permissions(), std::filesystem::perms::owner_all);

    // Another file of that name gets a number, in the Trash and in its info file.
    const std::string second = h.tmp.write("home/Downloads/Report 50%.pdf", "second");
    const std::string placedSecond = Mover::trash(second).path;
    EXPECT_EQ(placedSecond, h.trash + "/files/Report 50% 2.pdf");
    EXPECT_EQ(namesIn(h.trash + "/info"),
              (std::vector<std::string>{"Report 50% 2.pdf.trashinfo", "Report 50%.pdf.trashinfo"}));

    // Undo of the second while a new file has the name: it comes back numbered, its info goes.
    test::writeFile(first, "new download");
    EXPECT_EQ(Mover::undo(trashRecord(second, placedSecond)).path, h.tmp / "home/Downloads/Report 50% 2.pdf");
    EXPECT_EQ(readFile(h.tmp / "home/Downloads/Report 50% 2.pdf"), "second");
    EXPECT_EQ(namesIn(h.trash + "/info"), std::vector<std::string>{"Report 50%.pdf.trashinfo"});

    // An info file that says the file came from elsewhere is not ours to remove.
    std::filesystem::remove(first);
    h.tmp.mkdirs("home/Desktop");
    // The record says Desktop while the info file still says Downloads. The file goes where the
    // record says, and the info file stays behind alone.
    EXPECT_EQ(Mover::undo(trashRecord(h.tmp / "home/Desktop/Report 50%.pdf", placed)).path,
              h.tmp / "home/Desktop/Report 50%.pdf");
    EXPECT_EQ(namesIn(h.trash + "/info"), std::vector<std::string>{"Report 50%.pdf.trashinfo"});
    EXPECT_TRUE(namesIn(h.trash + "/files").empty());
}

// A shared ".Trash" at the top of a drive is used only when it is a real folder with the sticky bit;
// otherwise the user's own ".Trash-<uid>" beside it.
TEST(Trash, UsesTheTrashAtTheTopOfAnotherDrive) {
    if (const auto why = test::OtherDeviceDir::unavailable()) GTEST_SKIP() << *why;
    const std::string top = "/dev/shm", shared = top + "/.Trash";
    // exists() follows links and is false for a dangling one, which would still make the mkdir or
    // symlink below fail; hence the second check.
    if (std::filesystem::exists(shared) || std::filesystem::is_symlink(shared))
        GTEST_SKIP() << "/dev/shm has a shared .Trash already";
    TrashHome h;
    test::OtherDeviceDir other;
    const std::string uid = std::to_string(::getuid());
    enum class Shared { none, sticky, notSticky, link };
    struct Case {
        const char* name;
        Shared shared;
        // The folder that must be chosen: for user 1000, /dev/shm/.Trash/1000 in the sticky case
        // and /dev/shm/.Trash-1000 in the other three.
        std::string trash;
    };
    const Case cases[] = {
        {"no shared Trash", Shared::none, top + "/.Trash-" + uid},
        {"a shared sticky Trash", Shared::sticky, shared + "/" + uid},
        {"a shared Trash without the sticky bit", Shared::notSticky, top + "/.Trash-" + uid},
        {"a link to a sticky folder", Shared::link, top + "/.Trash-" + uid},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const bool made = !std::filesystem::exists(each.trash);
        // The target has the sticky bit itself, so only its being a link can be the reason to
        // refuse it.
        if (each.shared == Shared::link) {
            test::makeFolders(other / "sticky");
            ::chmod((other / "sticky").c_str(), 01777);
            ASSERT_EQ(::symlink((other / "sticky").c_str(), shared.c_str()), 0);
        } else if (each.shared != Shared::none) {
            // The umask cuts the mode given to mkdir, for instance 0777 to 0755 under 022, so the
            // chmod after it sets the exact bits.
            ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
            ::chmod(shared.c_str(), each.shared == Shared::sticky ? 01777 : 0777);
        }
        // A random name, because this drive's Trash may already hold the user's files; a clash
        // would add a number and break the expected path.
        const std::string name = "lumaro-" + Uuid::random().string() + ".txt";
        const std::string file = other / name;
        test::writeFile(file, "on the drive");

        const std::string placed = Mover::trash(file).path;
        EXPECT_EQ(placed, each.trash + "/files/" + name);
        EXPECT_EQ(readFile(placed), "on the drive");
        // Written relative to the drive's top, so it holds wherever the drive is mounted next.
        EXPECT_EQ(pathLine(each.trash + "/info/" + name + ".trashinfo"),
                  Trash::escaped(std::filesystem::path(other.path()).filename().string() + "/" + name));
        EXPECT_EQ(Mover::undo(trashRecord(file, placed)).path, file);
        EXPECT_EQ(readFile(file), "on the drive");
        EXPECT_FALSE(std::filesystem::exists(each.trash + "/info/" + name + ".trashinfo"));

        if (made) {
            for (const char* folder : {"/files", "/info", ""})
                ::rmdir((each.trash + folder).c_str()); // only while empty: another run may be using it
        }
        // The shared name must be free before the next case, whose mkdir or symlink would
        // otherwise fail. A link needs unlink, since rmdir takes only real folders.
        if (each.shared == Shared::link) {
            ::unlink(shared.c_str());
        } else if (each.shared != Shared::none) {
            ::rmdir(shared.c_str());
        }
    }
}

TEST(Trash, SaysWhyAFileCannotGoToTheTrashAndLeavesNoInfoFile) {
    const auto& real = sys::systemCalls();
    struct Case {
        const char* name;
        std::function<void(sys::Calls&, const std::string& file)> install;
        std::function<MoveError(const std::string& file)> error;
    };
    // Makes an installer whose renameat2 fails with the given error, but only when the source is
    // the file being trashed; other renames reach the real call. Path and error are captured by
    // value because the fake runs after these functions have returned.
    const auto folderRefusesWith = [&real](int error) {
        return [&real, error](sys::Calls& c, const std::string& file) {
            c.renameat2 = [&real, file, error](int a, const char* from, int b, const char* to,
                                               unsigned flags) {
                if (std::string_view(from) == file) {
                    errno = error;
                    return -1;
                }
                return real.renameat2(a, from, b, to, flags);
            };
        };
    };
    const Case cases[] = {
        {"no Trash can be made",
         [&real](sys::Calls& c, const std::string&) {
             // Refuses the Trash folder and those inside it, but lets its parents be made. EROFS
             // must end as noTrash here, while the same error from the rename means notPermitted.
             c.mkdir = [&real](const char* path, mode_t mode) {
                 if (std::string_view(path).find("/Trash") != std::string_view::npos) {
                     errno = EROFS;
                     return -1;
                 }
                 return real.mkdir(path, mode);
             };
         },
         [](const std::string& file) { return MoveError::noTrash(file); }},
        {"the file's folder refuses", folderRefusesWith(EACCES),
         [](const std::string& file) { return MoveError::notPermitted(file); }},
        {"the file's drive is read-only", folderRefusesWith(EROFS),
         [](const std::string& file) { return MoveError::notPermitted(file); }},
        {"the info file cannot be written",
         [&real](sys::Calls& c, const std::string&) {
             c.write = [&real](int fd, const void* buf, size_t n) -> ssize_t {
                 // write gets only a descriptor, so the info file is recognised by the path behind
                 // it.
                 if (test::pathOf(fd).ends_with(".trashinfo")) {
                     errno = ENOSPC;
                     return -1;
                 }
                 return real.write(fd, buf, n);
             };
         },
         [](const std::string& file) { return MoveError::failed(file, ENOSPC); }},
        {"the file is gone", [](sys::Calls&, const std::string& file) { std::filesystem::remove(file); },
         [](const std::string& file) { return MoveError::sourceMissing(file); }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        TrashHome h;
        const std::string file = h.tmp.write("home/Downloads/a.txt", "data");
        // Comes after the file is written, so the setup uses the real calls, and is destroyed
        // before the temporary home.
        sys::ScopedCalls calls;
        each.install(*calls, file);
        EXPECT_EQ(thrownBy([&] { (void)Mover::trash(file); }), each.error(file));
        EXPECT_TRUE(namesIn(h.trash + "/info").empty());
        EXPECT_TRUE(namesIn(h.trash + "/files").empty());
    }
}

// Where the file system cannot rename exclusively, the info file alone claims the name.
TEST(Trash, ClaimsTheNameByItsInfoFileWhereRenameCannotRefuse) {
    TrashHome h;
    const std::string file = h.tmp.write("home/Downloads/a.txt", "data");
    // This file holds the name a.txt although no info file claims it. Claiming a.txt by info file
    // would succeed, and a plain rename would then overwrite the orphan, so the name has to be
    // passed over.
    test::writeFile(h.trash + "/files/a.txt", "an orphan without info");
    sys::ScopedCalls calls;
    calls->renameat2 = [](int, const char*, int, const char*, unsigned) {
        errno = ENOSYS;
        return -1;
    };
    EXPECT_EQ(Mover::trash(file).path, h.trash + "/files/a 2.txt");
    EXPECT_EQ(readFile(h.trash + "/files/a.txt"), "an orphan without info");
    EXPECT_EQ(namesIn(h.trash + "/info"), std::vector<std::string>{"a 2.txt.trashinfo"});
}

TEST(Trash, EscapesEveryByteButUnreservedOnesAndReadsThemBack) {
    // Escaping works on bytes, not characters: é is the two bytes C3 A9 and gives %C3%A9, and FF,
    // which is never valid UTF-8, must survive the round trip too. The slash stays as it is.
    struct Case {
        std::string path, escaped;
    };
    const Case cases[] = {
        {"/home/ada/Report.pdf", "/home/ada/Report.pdf"},
        {"/home/ada/My File 100%.txt", "/home/ada/My%20File%20100%25.txt"},
        {"/home/ada/Caf\xC3\xA9~_-.txt", "/home/ada/Caf%C3%A9~_-.txt"},
        {"/x/\xFF\n#?&=+", "/x/%FF%0A%23%3F%26%3D%2B"},
        {"relative/name", "relative/name"},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(Trash::escaped(each.path), each.escaped);
        EXPECT_EQ(Trash::unescaped(each.escaped), each.path);
    }
    EXPECT_EQ(Trash::unescaped("a%2fb"), "a/b");
    // One bad or cut-off sequence voids the whole result, even with good text before it as in a%2.
    for (const char* malformed : {"%", "%4", "%G0", "a%2"})
        EXPECT_FALSE(Trash::unescaped(malformed)) << malformed;
}

// A name as long as a file system allows leaves no room for the info file's suffix, nor for a number:
// the stem is shortened, between two characters, and the Path line keeps the whole original name.
TEST(Trash, ShortensANameTooLongForItsInfoFile) {
    TrashHome h;
    std::string stem;
    // Each é takes two bytes and .pdf four. The loop ends with a stem of 250 bytes, since 250 + 2
    // + 4 = 256 is too long, and the name has 254.
    while (stem.size() + 2 + 4 <= 255)
        stem += "é";
    const std::string name = stem + ".pdf";
    ASSERT_LE(name.size(), 255u);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const std::string file = h.tmp.write("home/Downloads/" + name, "data " + std::to_string(round));
        const std::string placed = Mover::trash(file).path;
        const std::string trashed = std::filesystem::path(placed).filename().string();
        // The suffix takes 10 bytes and leaves 245 for the trashed name. Without .pdf that is 241
        // for the stem, so at most 240 in whole é; in the second round " 2" leaves 239, so at most
        // 238.
        EXPECT_LE(trashed.size() + std::string(".trashinfo").size(), 255u);
        // A cut in the middle of an é would leave half of it before the ending and fail here.
        EXPECT_TRUE(trashed.ends_with(round == 1 ? "é.pdf" : "é 2.pdf")) << trashed;
        EXPECT_EQ(readFile(placed), "data " + std::to_string(round));
        EXPECT_EQ(pathLine(h.trash + "/info/" + trashed + ".trashinfo"),
                  Trash::escaped(h.tmp / "home/Downloads/" + name));
        // And back under its own name.
        EXPECT_EQ(Mover::undo(trashRecord(file, placed)).path, file);
        // The same name comes out again only if undo freed it in both folders; an info file left
        // behind would lead to another name.
        EXPECT_EQ(Mover::trash(file).path, placed) << "its info file went with it";
        std::filesystem::remove(placed);
        std::filesystem::remove(h.trash + "/info/" + trashed + ".trashinfo");
        if (round == 1) {
            // Keeps the first name taken for the second round.
            test::writeFile(h.trash + "/files/" + trashed, "taken");
            test::writeFile(h.trash + "/info/" + trashed + ".trashinfo", "taken");
        }
    }
}
