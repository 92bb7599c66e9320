/*
 * Writes a temporary tree of desktop entries and AppImages, scans it, and checks the map of
 * application names and the answers given for installer file names. The fixture writes the tree,
 * then lists its folders, and the order of that list decides which entry wins when two give the
 * same key. The other tests scan nothing: they check the standard folder list under chosen
 * environment variables, and how a name is reduced to a key.
 */
#include "LumaroCore/Rules/InstalledApps.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace lumaro;

namespace {

std::string entry(const std::string& body) {
    return "[Desktop Entry]\n" + body;
}

// A system data folder, a missing one, the user's data folder and ~/Applications, as a scan sees them.
class InstalledAppsScan : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string system = "usr/share/applications/";
        // The wanted name sits between a localised one and an action's own name in a later group.
        // Only "Firefox" may come out.
        root.write(system + "firefox.desktop", entry("Type=Application\nName[de]=Feuerfuchs\nName=Firefox\n"
                                                     "Exec=firefox %u\n\n[Desktop Action new-window]\n"
                                                     "Name=New Window\n"));
        root.write(system + "code.desktop", entry("Name = Visual Studio Code\r\nType = Application\r\n"));
        root.write(system + "org.gimp.GIMP.desktop",
                   entry("# from a flatpak\nType=Application\nName=GNU Image Manipulation Program\n"));
        root.write(system + "vlc.desktop", entry("Type=Application\nName=VLC media player\n"));
        root.write(system + "docker.desktop", entry("Type=Application\nName=Docker Desktop\n"));
        // The file holds a backslash and an s, the format's escape for a space, so the name reads
        // "Google Chrome".
        root.write(system + "google-chrome.desktop", entry("Type=Application\nName=Google\\sChrome\n"));
        root.write(system + "go.desktop", entry("Type=Application\nName=Go\n"));
        root.write(system + "thunderbird.desktop", entry("Type=Application\nName=Thunderbird\n"));
        root.write(system + "secret.desktop", entry("Type=Application\nName=Secret Tool\nHidden=true\n"));
        root.write(system + "site.desktop", entry("Type=Link\nName=Example Site\nURL=https://example.com\n"));
        root.write(system + "broken.desktop", "Name=Outside Any Group\nType=Application\n");
        root.write(system + "notes.DESKTOP", entry("Type=Application\nName=Notes\n"));
        // Opening a pipe that has no writer blocks, so a scan that tried to read this one would
        // hang. A failure here also skips the test body.
        ASSERT_EQ(::mkfifo((root / (system + "stuck.desktop")).c_str(), 0600), 0);

        // Shares its file name with a system entry, so both give the key "thunderbird" and this
        // later one must replace the other.
        root.write("home/.local/share/applications/thunderbird.desktop",
                   entry("Type=Application\nName=Thunderbird Daily\n"));
        // The literal is split because E is a hex digit: joined, the escape would take it in as
        // well.
        root.write("home/Applications/Obsidian-1.5.3-x86_64.AppImage", "\x7f"
                                                                       "ELF");
        root.write("home/Applications/balenaEtcher-1.18.11-x64.AppImage");
        root.write("home/Applications/x86_64.AppImage");
        root.write("home/Applications/Thing.APPIMAGE");

        // Runs from lowest to highest precedence. The second folder is never created, and the scan
        // has to pass over it.
        folders = {root / "usr/share/applications", root / "missing/applications",
                   root / "home/.local/share/applications", root / "home/Applications"};
    }

    test::TempDir root;
    std::vector<std::string> folders;
};

} // namespace

TEST_F(InstalledAppsScan, ReadsApplicationEntriesAndAppImagesLaterFoldersWinning) {
    // An entry is filed under its reduced name and its reduced file name: code.desktop gives
    // "visualstudiocode" and "code". An AppImage drops version and architecture, unless nothing
    // else is left, as with "x86_64". The whole map is compared, so a hidden, link or broken entry
    // that slipped in would fail the test.
    const std::map<std::string, std::string> expected{
        {"firefox", "Firefox"},
        {"visualstudiocode", "Visual Studio Code"},
        {"code", "Visual Studio Code"},
        {"gnuimagemanipulationprogram", "GNU Image Manipulation Program"},
        {"orggimpgimp", "GNU Image Manipulation Program"},
        {"vlcmediaplayer", "VLC media player"},
        {"vlc", "VLC media player"},
        {"dockerdesktop", "Docker Desktop"},
        {"docker", "Docker Desktop"},
        {"googlechrome", "Google Chrome"},
        {"go", "Go"},
        {"thunderbird", "Thunderbird Daily"},
        {"thunderbirddaily", "Thunderbird Daily"},
        {"obsidian", "Obsidian"},
        {"balenaetcher", "balenaEtcher"},
        {"x", "x86_64"},
    };
    EXPECT_EQ(InstalledApps::scanning(folders).apps(), expected);
}

TEST_F(InstalledAppsScan, MatchesInstallersOfInstalledApplications) {
    const InstalledApps apps = InstalledApps::scanning(folders);
    // code_1.85.1_amd64.deb comes down to "code", a key of the map, and yields the display name
    // stored there. A key alone is not enough: "go" is one, yet Go.deb matches nothing.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"Firefox 125.0.deb", "Firefox"},
        {"Firefox Setup 125.0.rpm", "Firefox"},
        {"code_1.85.1_amd64.deb", "Visual Studio Code"},
        {"code-1.85.1-1702462241.el7.x86_64.rpm", "Visual Studio Code"},
        {"org.gimp.GIMP.flatpakref", "GNU Image Manipulation Program"},
        {"Docker-arm64.dmg", "Docker Desktop"},
        {"VLC-3.0.20-universal.dmg", "VLC media player"},
        {"GoogleChrome.dmg", "Google Chrome"},
        {"Google Chrome Installer.pkg", "Google Chrome"},
        {"Obsidian-1.5.4-x86_64.AppImage", "Obsidian"},
        {"obsidian_1.5.4_amd64.snap", "Obsidian"},
        {"balenaEtcher-1.19.0-x64.AppImage", "balenaEtcher"},
        {"thunderbird-128.0.tar.bz2", std::nullopt}, // only one extension goes: "thunderbirdtar"
        {"Go.deb", std::nullopt},
        {"app.dmg", std::nullopt},
        {"Setup.pkg", std::nullopt},
        {"linux-x64.AppImage", std::nullopt},
        {"installer_latest_stable-x86_64.rpm", std::nullopt},
        {"flatpak.flatpakref", std::nullopt},
        {"Secret Tool 2.deb", std::nullopt},
        {"Example Site.deb", std::nullopt},
        {"Notes.deb", std::nullopt},
        {"Unknown-2.0.deb", std::nullopt},
    };
    for (const auto& [installer, expected] : cases)
        EXPECT_EQ(apps.match(installer), expected) << installer;
}

TEST(InstalledApps, StandardFoldersRunFromSystemToUser) {
    test::TempDir root;
    const std::string home = root.mkdirs("home");
    test::ScopedEnv homeOverride("LUMARO_HOME", home.c_str());
    // Must have no effect while LUMARO_HOME is set: the user's data folder stays under the given
    // home.
    test::ScopedEnv dataHome("XDG_DATA_HOME", "/elsewhere/data");
    // The variable lists the most important folder first, while a scan lets the last one win, so
    // the expected order is reversed: /usr/share comes before /opt/a. The relative path is
    // dropped, and the two spellings of /usr/share count once.
    test::ScopedEnv dataDirs("XDG_DATA_DIRS", "/opt/a/:relative/share:/usr/share:/usr/share/");
    const std::vector<std::string> expected{
        "/var/lib/flatpak/exports/share/applications",
        home + "/.local/share/flatpak/exports/share/applications",
        "/usr/share/applications",
        "/opt/a/applications",
        home + "/.local/share/applications",
        home + "/Applications",
    };
    EXPECT_EQ(InstalledApps::standardDirs(home), expected);

    // Without the variable, the standard default of /usr/local/share then /usr/share applies,
    // again reversed. This object is destroyed before the earlier one for the same variable, so
    // the values are put back in the right order.
    test::ScopedEnv defaults("XDG_DATA_DIRS", nullptr);
    const auto folders = InstalledApps::standardDirs(home);
    ASSERT_EQ(folders.size(), 6u);
    EXPECT_EQ(folders[2], "/usr/share/applications");
    EXPECT_EQ(folders[3], "/usr/local/share/applications");
}

TEST(InstalledApps, NormaliseKeepsLettersOfAnyScriptLowerCased) {
    // Digits, spaces and punctuation go, so a name without letters becomes an empty key. An e
    // followed by a combining accent must give the same key as the single accented letter.
    const std::pair<const char*, const char*> cases[] = {
        {"Visual Studio Code", "visualstudiocode"},
        {"1Password 7", "password"},
        {"Caf\u00e9", "caf\u00e9"},
        {"Cafe\u0301", "caf\u00e9"},
        {"\u00c9T\u00c9-2", "\u00e9t\u00e9"},
        {"\u65e5\u672c\u8a9e \u30a8\u30c7\u30a3\u30bf", "\u65e5\u672c\u8a9e\u30a8\u30c7\u30a3\u30bf"},
        {"++ 42 ++", ""},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(InstalledApps::normalise(name), expected) << name;
}
