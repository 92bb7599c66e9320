/*
 * Checks how LaunchEnvironment::read turns environment variables and command-line arguments into
 * the folders and switches of a launch. Each row of a table holds the input and the complete
 * expected result, so a field that changes by accident fails its row as well. Rows cannot spell
 * out the temporary or working folder, so they carry markers, which the loop expands in the
 * variables and in the expected paths just before comparing. A separate test reads with no
 * variables at all.
 */
#include "Lumaro/Launch/LaunchEnvironment.h"
#include "Support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <unistd.h>

namespace lumaro {

// GoogleTest calls this to print both sides of a failed comparison. It is found by
// argument-dependent lookup, so it has to stay in the namespace of LaunchEnvironment; inside the
// unnamed namespace below the lookup would miss it.
void PrintTo(const LaunchEnvironment& e, std::ostream* os) {
    // A missing value prints as none without quotes and an empty string as a pair of quotes, so a
    // failure shows which of the two was read.
    auto opt = [](const std::optional<std::string>& v) { return v ? "\"" + *v + "\"" : std::string("none"); };
    *os << "{lumaroHome " << opt(e.lumaroHome) << ", log " << opt(e.logFile) << ", demo " << e.demo
        << ", snapshot " << opt(e.panelSnapshot) << ", home " << e.home << ", data " << e.dataFolder
        << ", trash " << e.trashFolder << ", config " << e.configFolder << ", scratch " << e.scratchFolder
        << ", journal " << opt(e.journalFile) << "}";
}

namespace {

// Paths in the table are written with "@" for a fresh temporary folder and "." for the working folder.
struct Case {
    const char* name;
    Environment environment;
    std::vector<std::string> arguments;
    LaunchEnvironment expected;
};

// A marker counts only at the start of the text, and the slash after it is kept: with a temporary
// folder /tmp/t, "@/real/home" becomes "/tmp/t/real/home". Text such as "rel-home" comes back
// unchanged, so read still gets a relative path where a row wants one.
std::string expand(std::string text, const std::string& temp, const std::string& cwd) {
    if (text.starts_with('@')) return temp + text.substr(1);
    if (text.starts_with("./")) return cwd + text.substr(1);
    return text;
}

// A missing value stays missing instead of turning into an empty path; a present one goes to the
// overload above.
std::optional<std::string> expand(const std::optional<std::string>& text, const std::string& temp,
                                  const std::string& cwd) {
    if (!text) return std::nullopt;
    return expand(*text, temp, cwd);
}

// The data argument is the base folder: the program's own folder, the trash and the journal all
// lie below it. The "/tmp" is what rows expect when they name neither a runtime nor a temporary
// folder.
LaunchEnvironment userAt(const std::string& home, const std::string& data, const std::string& config) {
    LaunchEnvironment e;
    e.home = home;
    e.dataFolder = data + "/Lumaro";
    e.trashFolder = data + "/Trash";
    e.configFolder = config;
    e.scratchFolder = "/tmp";
    e.journalFile = data + "/Lumaro/inflight.json";
    return e;
}

// Data and configuration are derived from the home alone, which is why the row that also sets the
// XDG variables can expect this same result.
LaunchEnvironment standIn(const std::string& home) {
    LaunchEnvironment e = userAt(home, home + "/.local/share", home + "/.config");
    e.lumaroHome = home;
    return e;
}

// The environment is taken by value, so the edit changes a copy and the base shared by many rows
// stays as it was.
template <typename Edit>
LaunchEnvironment with(LaunchEnvironment e, Edit edit) {
    edit(e);
    return e;
}

TEST(LaunchEnvironment, ReadsHomeFoldersAndSwitchesFromTheEnvironment) {
    const test::TempDir temp;
    temp.mkdirs("real/home");
    // With this link "@/link/home/" must come out as "@/real/home", and "@/link/new" as
    // "@/real/new" although nothing named new exists.
    std::filesystem::create_directory_symlink(temp / "real", temp / "link");
    const std::string cwd = std::filesystem::canonical(std::filesystem::current_path()).string();

    const LaunchEnvironment you = userAt("/home/you", "/home/you/.local/share", "/home/you/.config");
    // Demonstration mode means two changes: the switch is on and there is no journal file.
    const auto demo = [](LaunchEnvironment& e) {
        e.demo = true;
        e.journalFile.reset();
    };
    const Case cases[] = {
        {"plain user", {{"HOME", "/home/you"}}, {}, you},
        {"trailing slash on HOME", {{"HOME", "/home/you/"}}, {}, you},
        {"XDG folders",
         {{"HOME", "/home/you"}, {"XDG_DATA_HOME", "/data/x/"}, {"XDG_CONFIG_HOME", "/cfg"}},
         {},
         userAt("/home/you", "/data/x", "/cfg")},
        {"runtime folder for private copies, else the temporary one",
         {{"HOME", "/home/you"}, {"XDG_RUNTIME_DIR", "/run/user/7/"}, {"TMPDIR", "/var/tmp"}},
         {},
         with(you, [](auto& e) { e.scratchFolder = "/run/user/7"; })},
        {"temporary folder for private copies",
         {{"HOME", "/home/you"}, {"XDG_RUNTIME_DIR", "run"}, {"TMPDIR", "/var/tmp"}},
         {},
         with(you, [](auto& e) { e.scratchFolder = "/var/tmp"; })},
        {"relative XDG folders are invalid",
         {{"HOME", "/home/you"}, {"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "cfg"}},
         {},
         you},
        {"stand-in home ignores XDG",
         {{"HOME", "/home/you"},
          {"LUMARO_HOME", "@/real/home"},
          {"XDG_DATA_HOME", "/data/x"},
          {"XDG_CONFIG_HOME", "/cfg"}},
         {},
         standIn("@/real/home")},
        {"stand-in home is made canonical", {{"LUMARO_HOME", "@/link/home/"}}, {}, standIn("@/real/home")},
        {"stand-in home need not exist", {{"LUMARO_HOME", "@/link/new"}}, {}, standIn("@/real/new")},
        {"relative stand-in home", {{"LUMARO_HOME", "rel-home"}}, {}, standIn("./rel-home")},
        {"empty stand-in home is ignored", {{"HOME", "/home/you"}, {"LUMARO_HOME", ""}}, {}, you},
        {"log file",
         {{"HOME", "/home/you"}, {"LUMARO_LOG", "/var/log/x"}},
         {},
         with(you, [](auto& e) { e.logFile = "/var/log/x"; })},
        {"empty log file", {{"HOME", "/home/you"}, {"LUMARO_LOG", ""}}, {}, you},
        {"demo variable",
         {{"HOME", "/home/you"}, {"LUMARO_DEMO", "1"}, {"LUMARO_PANEL_SNAPSHOT", "/shots"}},
         {},
         with(you,
              [&](auto& e) {
                  demo(e);
                  e.panelSnapshot = "/shots";
              })},
        {"demo argument", {{"HOME", "/home/you"}, {"LUMARO_DEMO", "0"}}, {"-x", "--demo"}, with(you, demo)},
        {"snapshots only in demonstration mode",
         {{"HOME", "/home/you"}, {"LUMARO_PANEL_SNAPSHOT", "/shots"}},
         {},
         you},
        {"demo variable other than 1", {{"HOME", "/home/you"}, {"LUMARO_DEMO", "true"}}, {}, you},
        {"demo variable with a space", {{"HOME", "/home/you"}, {"LUMARO_DEMO", "1 "}}, {}, you},
        {"demo variable empty", {{"HOME", "/home/you"}, {"LUMARO_DEMO", ""}}, {}, you},
        {"arguments that only begin with --demo",
         {{"HOME", "/home/you"}},
         {"--demo=1", "--demonstration"},
         you},
    };
    for (const Case& c : cases) {
        Environment environment;
        for (const auto& [name, value] : c.environment)
            environment[name] = expand(value, temp.path(), cwd);
        // The rows are constant, so the markers are expanded in a copy. Scratch folder, log file
        // and snapshot folder are compared as written; a row that puts a marker there needs an
        // expansion added here.
        LaunchEnvironment expected = c.expected;
        for (std::string* path :
             {&expected.home, &expected.dataFolder, &expected.trashFolder, &expected.configFolder})
            *path = expand(*path, temp.path(), cwd);
        expected.lumaroHome = expand(expected.lumaroHome, temp.path(), cwd);
        expected.journalFile = expand(expected.journalFile, temp.path(), cwd);
        EXPECT_EQ(LaunchEnvironment::read(environment, c.arguments), expected) << c.name;
    }
}

TEST(LaunchEnvironment, WithoutHomeVariableTheAccountsHomeIsUsed) {
    // The home found depends on the account that runs the test, so only its presence and the data
    // folder's place below it can be checked.
    const LaunchEnvironment launch = LaunchEnvironment::read({}, {});
    EXPECT_FALSE(launch.home.empty());
    EXPECT_EQ(launch.dataFolder, launch.home + "/.local/share/Lumaro");
}

} // namespace
} // namespace lumaro
