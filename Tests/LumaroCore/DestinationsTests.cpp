/*
 * Checks which folders may receive files by comparing the exact refusal text for a path, or its
 * absence when the folder is accepted. The verdict depends on the home folder, the watched
 * folders, environment variables and a layout of system folders and drive lists, so the fixture
 * fixes a temporary home and user name first. The tests move from paths inside the home to paths
 * outside it, then swap the layout and the data folder to show that the verdicts follow.
 */
#include "LumaroCore/Rules/Destinations.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace lumaro;

namespace {

constexpr const char* kUser = "lumarotester";

const std::string kTop = "Lumaro won't put files at the top of the disk.";
const std::string kHome = "Lumaro won't put files loose in your home folder. Pick a folder inside it.";
const std::string kTrash = "Use Move to Trash instead of filing into the Trash.";
const std::string kDrives = "Pick a folder on the drive, not the list of drives.";
const std::string kUsers = "Pick a folder inside your home folder.";

std::string watches(const std::string& name) {
    return "Lumaro watches “" + name + "”, so it can't also be where files go.";
}
std::string appData(const std::string& name) {
    return "“" + name + "” is inside a folder where apps keep their data.";
}
std::string anotherUser(const std::string& name) {
    return "“" + name + "” belongs to another user on this computer.";
}
std::string systemFolder(const std::string& name) {
    return "“" + name + "” is a system folder. Lumaro only files things into your own folders.";
}

// An empty problem means the folder is accepted; otherwise the whole message must match, including
// the folder name it quotes.
struct Case {
    std::string folder;
    std::optional<std::string> problem;
};

// The fixture shares its name with the code under test, so calls into that code spell out lumaro::
// in full.
class Destinations : public ::testing::Test {
protected:
    // The folder is streamed into a failure because one loop covers many paths and the line number
    // alone would not tell them apart.
    void expectAll(const std::vector<Case>& cases, const std::vector<std::string>& watched = {}) {
        for (const auto& [folder, expected] : cases) {
            EXPECT_EQ(lumaro::Destinations::problem(folder, home, watched), expected) << folder;
        }
    }

    // Order matters: home is made inside root, and homeOverride is built from home. Destruction
    // runs backwards, so both environment overrides end before the temporary directory goes.
    test::TempDir root;
    std::string home = root.mkdirs("home");
    test::ScopedEnv homeOverride{"LUMARO_HOME", home.c_str()};
    test::ScopedEnv user{"USER", kUser};
};

} // namespace

TEST_F(Destinations, InsideTheHomeRefusesTheHomeWatchedFoldersTrashAndAppData) {
    const std::string downloads = root.mkdirs("home/Downloads");
    // Links give the same folders a second spelling. A refusal must follow the link and quote the
    // target, so downloads-link is reported as “Downloads”.
    ASSERT_EQ(::symlink(home.c_str(), (root / "home-link").c_str()), 0);
    ASSERT_EQ(::symlink(downloads.c_str(), (root / "downloads-link").c_str()), 0);

    // Names are compared as whole path components, so .Trashcan and .configs pass although .Trash
    // and .config are refused. In the cloud folders only the container is refused: CloudStorage is
    // app data, but CloudStorage/Dropbox is accepted. Most of these paths are never created, so a
    // verdict cannot depend on the folder existing. The watched folder is passed with a trailing
    // slash, which must not stop it matching.
    expectAll(
        {
            {"/", kTop},
            {home, kHome},
            {home + "/", kHome},
            {root / "home-link", kHome},
            {downloads, watches("Downloads")},
            {root / "downloads-link/", watches("Downloads")},
            {downloads + "/Invoices", std::nullopt},
            {home + "/.Trash", kTrash},
            {home + "/.Trash/old", kTrash},
            {home + "/.Trashcan", std::nullopt},
            {home + "/.local/share/Trash", kTrash},
            {home + "/.local/share/Trash/files", kTrash},
            {home + "/Library", appData("Library")},
            {home + "/Library/Application Support", appData("Application Support")},
            {home + "/Library/Mobile Documents/com~apple~CloudDocs", appData("com~apple~CloudDocs")},
            {home + "/Library/Mobile Documents/com~apple~CloudDocs/Notes", std::nullopt},
            {home + "/Library/CloudStorage", appData("CloudStorage")},
            {home + "/Library/CloudStorage/Dropbox", std::nullopt},
            {home + "/.config/x", appData("x")},
            {home + "/.cache", appData(".cache")},
            {home + "/.local/bin", appData("bin")},
            {home + "/.configs", std::nullopt},
            {home + "/Documents/Finance", std::nullopt},
            {home + "/Applications/Editor.app/Contents", std::nullopt},
        },
        {downloads + "/"});
}

TEST_F(Destinations, WatchedFoldersAreRefusedOnlyWhenListed) {
    const std::string downloads = root.mkdirs("home/Downloads");
    // With nothing watched, the same existing folder is an ordinary destination; the refusal comes
    // from the list and not from the name Downloads.
    EXPECT_EQ(lumaro::Destinations::problem(downloads, home, {}), std::nullopt);
    EXPECT_EQ(lumaro::Destinations::problem(downloads, home, {home + "/Desktop", downloads}),
              watches("Downloads"));
}

TEST_F(Destinations, OutsideTheHomeRefusesDriveListsOtherUsersAndSystemFolders) {
    // Wherever the tests' own folders lie, these are the machine's.
    const lumaro::Destinations::ScopedLayout standard{lumaro::Destinations::Layout::standard()};
    const std::string media = std::string("/media/") + kUser;
    const std::string runMedia = std::string("/run/media/") + kUser;
    // The depth below a drive list decides: /media/lumarotester still lists drives, while Backup
    // beneath it is a drive and is accepted. Under /run/media only this user's folder counts as
    // such a list, so /run/media itself and someone else's drives fall back to being system
    // folders. /procfoo and /Applicationsfoo guard against matching by bare text prefix.
    expectAll({
        {"/media", kDrives},
        {media, kDrives},
        {media + "/", kDrives},
        {media + "/Backup", std::nullopt},
        {media + "/Backup/Photos", std::nullopt},
        {runMedia, kDrives},
        {runMedia + "/Backup", std::nullopt},
        {runMedia + "/Backup/Photos", std::nullopt},
        {"/run/media", systemFolder("media")},
        {"/run/media/someone/Backup", systemFolder("Backup")},
        {"/mnt", kDrives},
        {"/mnt/data/Photos", std::nullopt},
        {"/home", kUsers},
        {"/home/other", anotherUser("other")},
        {"/home/other/Documents", anotherUser("Documents")},
        {"/root", anotherUser("root")},
        {"/root/Downloads", anotherUser("Downloads")},
        {"/proc", systemFolder("proc")},
        {"/usr/share", systemFolder("share")},
        {"/etc/lumaro", systemFolder("lumaro")},
        {"/tmp", systemFolder("tmp")},
        {"/opt/tools", systemFolder("tools")},
        {"/srv/files", systemFolder("files")},
        {"/Applications/Utilities", systemFolder("Utilities")},
        {"/Applicationsfoo", std::nullopt},
        {"/procfoo/x", std::nullopt},
        {"/data/Photos", std::nullopt},
    });
}

// The lists are values: a layout given by the caller alone decides what is the system's and where
// drives are.
TEST_F(Destinations, TheLayoutGivenDecidesSystemFoldersAndDrives) {
    // The first list holds system folders, the second drive lists. /run/drives lies inside the
    // system folder /run, yet /run/drives/Stick is accepted, so the drive list must be considered
    // before the system folder. /tmp and /media lose their usual meaning because this layout
    // leaves them out.
    const lumaro::Destinations::Layout layout{{"/srv", "/run"}, {"/data", "/run/drives"}};
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"/srv/files", systemFolder("files")},
        {"/tmp/files", std::nullopt},
        {"/data", kDrives},
        {"/data/Stick/Photos", std::nullopt},
        {"/run/drives/Stick", std::nullopt},
        {"/run/other", systemFolder("other")},
        {"/media/" + std::string(kUser), std::nullopt},
    };
    for (const auto& [folder, expected] : cases)
        EXPECT_EQ(lumaro::Destinations::problem(folder, home, {}, layout), expected) << folder;
    // The loop above passed the layout as an argument; from here it applies to calls that name
    // none.
    const lumaro::Destinations::ScopedLayout scoped{layout};
    EXPECT_EQ(lumaro::Destinations::driveLists(), layout.driveLists);
    EXPECT_EQ(lumaro::Destinations::problem("/srv/files", home, {}), systemFolder("files"));
}

TEST_F(Destinations, TheDesktopTrashFollowsTheDataFolder) {
    // The data folder sits beside the home, not in it, so a refusal can't come from the rules for
    // folders inside the home.
    const std::string data = root.mkdirs("xdg-data");
    test::ScopedEnv xdg("XDG_DATA_HOME", data.c_str());
    // A stand-in home ignores the variable, so the real Trash is never taken for its own.
    EXPECT_EQ(lumaro::Destinations::problem(data + "/Trash/files", home, {}), std::nullopt);

    test::ScopedEnv noOverride("LUMARO_HOME", nullptr);
    EXPECT_EQ(lumaro::Destinations::problem(data + "/Trash/files", home, {}), kTrash);
    EXPECT_EQ(lumaro::Destinations::problem(data + "/Trash", home, {}), kTrash);
    // The Trash has moved to the data folder, so the usual place is no longer the Trash. It is
    // still refused, but as app data under .local.
    EXPECT_EQ(lumaro::Destinations::problem(home + "/.local/share/Trash/files", home, {}), appData("files"));
}
