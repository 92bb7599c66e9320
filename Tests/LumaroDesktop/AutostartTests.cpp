/*
 * Checks that starting at login is switched on and off through a desktop entry file below the
 * user's configuration folder. configHome chooses that folder from the values passed to it,
 * entryText turns a program path into the file's text or refuses it, and Autostart writes, reads
 * and removes the file. Whether autostart is on is judged from the file as it stands, so the tests
 * also edit it directly and then ask again. Each test that touches files works in its own
 * temporary folder.
 */
#include "Platform/Desktop/Autostart.h"
#include "Support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace lumaro::desktop {
namespace {

using test::TempDir;

// The values come as arguments and not from the environment, so the cases cannot disturb one
// another. LUMARO_HOME and the home folder get /.config appended, while XDG_CONFIG_HOME already
// names the configuration folder and is used unchanged.
TEST(Autostart, ConfigHomeFollowsLumaroHomeThenXdgConfigHomeThenHome) {
    struct Case {
        std::optional<std::string> lumaroHome;
        std::optional<std::string> xdgConfigHome;
        std::string expected;
    };
    const Case cases[] = {
        {"/tmp/demo", "/home/you/.cfg", "/tmp/demo/.config"}, // LUMARO_HOME wins over XDG_CONFIG_HOME
        {"", "/home/you/.cfg", "/home/you/.cfg"},             // an empty LUMARO_HOME is no LUMARO_HOME
        {std::nullopt, "/home/you/.cfg", "/home/you/.cfg"},
        {std::nullopt, "relative/cfg", "/home/you/.config"}, // a relative XDG_CONFIG_HOME is ignored
        {std::nullopt, "", "/home/you/.config"},
        {std::nullopt, std::nullopt, "/home/you/.config"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(configHome(c.lumaroHome, c.xdgConfigHome, "/home/you"), c.expected);
    }
}

TEST(Autostart, OnWritesAPrivateEntryNamingTheProgramAndOffRemovesIt) {
    const TempDir home;
    const Autostart autostart(home / ".config");
    EXPECT_EQ(autostart.entryPath(), home / ".config/autostart/lumaro.desktop");
    EXPECT_FALSE(autostart.isEnabled());

    // Nothing has made .config/autostart at this point, so switching on has to create the folders
    // too.
    const auto on = autostart.setEnabled(true, "/opt/lumaro/bin/lumaro");
    EXPECT_TRUE(on.enabled);
    EXPECT_EQ(on.failure, std::nullopt);
    const std::string text = test::readFile(autostart.entryPath());
    EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
    // The newlines on both sides make the search match a whole line; a longer key such as TryExec
    // could not satisfy the search for Exec.
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(text.find("\nExec=\"/opt/lumaro/bin/lumaro\"\n"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(autostart.entryPath().c_str(), &st), 0);
    // The mask removes the file type bits, leaving read and write for the owner and nothing for
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0600U);
    // Written through a temporary file that does not stay behind.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home / ".config/autostart")) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"lumaro.desktop"});

    // Writing again replaces the entry: a moved program is followed.
    EXPECT_TRUE(autostart.setEnabled(true, "/usr/bin/lumaro").enabled);
    EXPECT_NE(test::readFile(autostart.entryPath()).find("\nExec=\"/usr/bin/lumaro\"\n"), std::string::npos);

    const auto off = autostart.setEnabled(false, "/usr/bin/lumaro");
    EXPECT_FALSE(off.enabled);
    EXPECT_EQ(off.failure, std::nullopt);
    // Switching off deletes the entry and does not merely mark it hidden. Doing so again finds no
    // file, which counts as success.
    EXPECT_EQ(::stat(autostart.entryPath().c_str(), &st), -1);
    EXPECT_EQ(autostart.setEnabled(false, "/usr/bin/lumaro").failure, std::nullopt); // already off
}

// The path is escaped twice: once inside the quotes, where a quote, backtick, dollar sign or
// backslash gets a backslash before it, and once for the file, where each backslash is doubled.
// One backslash in the path therefore becomes two and then four.
TEST(Autostart, TheProgramPathIsQuotedSoItStaysOneProgram) {
    struct Case {
        std::string program;
        // No value means the path must be refused, with no text produced at all.
        std::optional<std::string> exec; // the Exec line as written in the file
    };
    const Case cases[] = {
        {"/home/you/My Apps/lumaro", "Exec=\"/home/you/My Apps/lumaro\""},
        {"/home/you/a\"b", "Exec=\"/home/you/a\\\\\"b\""}, // quote escaped, backslash doubled for the file
        {"/home/you/$HOME/`id`", "Exec=\"/home/you/\\\\$HOME/\\\\`id\\\\`\""}, // no expansion, no command
        {"/home/you/back\\slash", "Exec=\"/home/you/back\\\\\\\\slash\""},
        {"/home/you/100%/lumaro", "Exec=\"/home/you/100%%/lumaro\""}, // no field code
        {"/home/you/new\nline", std::nullopt},                        // a control character
        {"/home/you/\xff", std::nullopt},                             // not UTF-8
        {"lumaro", std::nullopt},                                     // not a full path
    };
    for (const auto& c : cases) {
        const auto text = Autostart::entryText(c.program);
        if (!c.exec) {
            EXPECT_EQ(text, std::nullopt) << c.program;
            continue;
        }
        // This has to be an ASSERT, because the next line dereferences text.
        ASSERT_TRUE(text.has_value()) << c.program;
        EXPECT_NE(text->find("\n" + *c.exec + "\n"), std::string::npos) << *text;
    }
}

// Either key switches the entry off while its file stays in place, so isEnabled has to read the
// contents; finding the file is not enough.
TEST(Autostart, AnEntryTheUserSwitchedOffInTheSessionCountsAsOff) {
    const TempDir home;
    const Autostart autostart(home / ".config");
    ASSERT_TRUE(autostart.setEnabled(true, "/usr/bin/lumaro").enabled);
    const std::string text = test::readFile(autostart.entryPath());
    test::writeFile(autostart.entryPath(), text + "Hidden=true\n");
    EXPECT_FALSE(autostart.isEnabled());
    test::writeFile(autostart.entryPath(),
                    "[Desktop Entry]\nExec=/usr/bin/lumaro\nX-GNOME-Autostart-enabled=false\n");
    EXPECT_FALSE(autostart.isEnabled());
    // Switched on again, the entry is written anew.
    EXPECT_TRUE(autostart.setEnabled(true, "/usr/bin/lumaro").enabled);
}

TEST(Autostart, AFolderThatCannotBeWrittenIsReported) {
    const TempDir home;
    // A plain file takes the folder's name, so nothing can be created below it. Unlike missing
    // permissions, this also stops a test run as root.
    test::writeFile(home / ".config", "a file where the folder should be");
    const auto outcome = Autostart(home / ".config").setEnabled(true, "/usr/bin/lumaro");
    EXPECT_FALSE(outcome.enabled);
    EXPECT_TRUE(outcome.failure.has_value());
}

} // namespace
} // namespace lumaro::desktop
