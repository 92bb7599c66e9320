/*
 * Pins down the names shown to or made for the user: short path labels, month folders, cleaned
 * file names and new names for screenshots. The tests are tables run through PathLabel and the
 * static functions of Planner, without creating any file. Month folders and screenshot names
 * depend on the local time zone, so those tests set TZ before the call, and a date alone does not
 * decide the result. Screenshot names build on the same cleaning rules that the safe-name test
 * covers on its own.
 */
#include "LumaroCore/Facts/PathLabel.h"
#include "LumaroCore/Planning/PlannerNames.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

using namespace lumaro;

namespace {

// The text must be a valid ISO 8601 date, because the parsed optional is dereferenced without a
// check.
Date at(const char* iso) {
    return *Iso8601::parse(iso);
}

// Fills in only the path, the kind and the arrival time; the other facts keep their defaults.
FileFacts screenshot(const std::string& path, Date arrived) {
    FileFacts facts;
    facts.path = path;
    facts.kind = FileKind::screenshot;
    facts.arrivedAt = arrived;
    return facts;
}

} // namespace

// The home folder is dropped from paths below it, compared by whole components, so "/Users/youth"
// keeps its full label. Up to four components are shown; with five, as in a/b/c/d/e, an ellipsis
// stands before the last three.
TEST(PathLabel, ShortensToTheHomeAndTheLastComponents) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/Users/you/Documents/Finance", "/Users/you", "Documents › Finance"},
        {"/Users/you/Pictures/Screenshots/2024-03", "/Users/you", "Pictures › Screenshots › 2024-03"},
        {"/Users/you/a/b/c/d/e", "/Users/you", "… › c › d › e"},
        {"/Users/you/a/b/c/d", "/Users/you", "a › b › c › d"},
        {"/Volumes/Backup/Photos", "/Users/you", "Volumes › Backup › Photos"},
        {"/Users/you", "/Users/you", "Users › you"},
        {"/Users/youth/Notes", "/Users/you", "Users › youth › Notes"},
        {"/", "/Users/you", ""},
        {"/home/you/Music//Live/", "/home/you", "Music › Live"},
        {"/media/you/Backup/Photos/2024/03/Trip", "/home/you", "… › 2024 › 03 › Trip"},
    };
    for (const auto& [path, home, expected] : cases)
        EXPECT_EQ(PathLabel::make(path, home), expected) << path;
}

// POSIX zone strings count westward, so "JST-9" is nine hours ahead of UTC: 16:00Z on 31 March is
// already 01:00 on 1 April there. In the EST5EDT row, 02:00Z on 1 April is still 22:00 on 31
// March.
TEST(PlannerNames, MonthFolderUsesTheLocalTimeZone) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"UTC0", "2024-03-15T12:00:00Z", "2024-03"},
        {"UTC0", "2024-04-01T02:00:00Z", "2024-04"},
        {"EST5EDT,M3.2.0,M11.1.0", "2024-04-01T02:00:00Z", "2024-03"},
        {"JST-9", "2024-03-31T16:00:00Z", "2024-04"},
        {"UTC0", "4001-01-01T00:00:00Z", "4001-01"},
        {"UTC0", "0999-12-31T00:00:00Z", "0999-12"},
    };
    for (const auto& [zone, date, expected] : cases) {
        test::ScopedEnv tz("TZ", zone);
        EXPECT_EQ(Planner::monthFolder(at(date)), expected) << zone << " " << date;
    }
}

// Slashes and colons turn into "-", unfit characters into one space each, and then dots and spaces
// at the ends go. The limit is 80 visible characters, not bytes.
TEST(PlannerNames, SafeNameMakesTextFitForAFileName) {
    const std::string hundred(100, 'a');
    // The accented letter is the 80th visible character although it takes two code points, so it
    // must survive whole while "yz" is cut.
    const std::string decomposed = std::string(79, 'x') + "e\u0301" + "yz";
    const std::pair<std::string, std::string> cases[] = {
        {".. My/App: Pro ", "My-App- Pro"},
        {hundred, std::string(80, 'a')},
        {std::string(79, 'b') + " c", std::string(79, 'b')},
        {decomposed, std::string(79, 'x') + "e\u0301"},
        {"\tTab\tApp\t", "Tab App"},
        {"Line\nBreak\x01", "Line Break"},
        {"Zero\u200bWidth\u200dJoin", "Zero Width Join"},
        {"Cam \U0001F4F7 Pro", "Cam   Pro"},                  // newer than Unicode 3.2
        {"Old \u20ac\u00e9\u4e2d", "Old \u20ac\u00e9\u4e2d"}, // all known by Unicode 3.2
        {"Non\ufdd0char\uffff", "Non char"},
        {"New\u0378", "New"},
        {"...", ""},
        {" . .Hidden", "Hidden"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Planner::safeName(text), expected) << text;
}

// The extension is lowercased, and a file without one gets "png". An application name that has
// nothing left after cleaning, such as "..." or a lone zero-width space, gives no new name at all.
TEST(PlannerNames, ScreenshotNameCarriesTheAppAndTheArrivalTime) {
    test::ScopedEnv tz("TZ", "UTC0");
    const Date arrived = at("2024-03-04T14:05:09Z");
    const std::string dir = "/home/you/Desktop/";
    const std::tuple<std::string, std::optional<std::string>, std::optional<std::string>> cases[] = {
        {"Screenshot 2024-03-04 at 14.05.09.PNG", "Safari", "Safari — Mar 4 at 14.05.09.png"},
        {"Screenshot", "Safari", "Safari — Mar 4 at 14.05.09.png"},
        {"capture.TIFF", " \tFirefox\t", "Firefox — Mar 4 at 14.05.09.tiff"},
        {"capture.png", "Files: Trash/Bin", "Files- Trash-Bin — Mar 4 at 14.05.09.png"},
        {"capture.png", std::nullopt, std::nullopt},
        {"capture.png", "", std::nullopt},
        {"capture.png", "   ", std::nullopt},
        {"capture.png", "...", std::nullopt},
        {"capture.png", "\u200b", std::nullopt},
    };
    for (const auto& [name, app, expected] : cases)
        EXPECT_EQ(Planner::screenshotName(screenshot(dir + name, arrived), app), expected) << name;

    // Replaces the zone while the first setting is still in scope. 15:00Z on 31 December is
    // midnight on 1 January there, so day and month must both come from local time.
    test::ScopedEnv tokyo("TZ", "JST-9");
    EXPECT_EQ(Planner::screenshotName(screenshot(dir + "a.png", at("2024-12-31T15:00:00Z")), "Term"),
              "Term — Jan 1 at 00.00.00.png");
}
