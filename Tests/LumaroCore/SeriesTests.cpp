/*
 * Checks how a folder name is taken apart into prefix, number, suffix and zero padding, how those
 * parts make a name again, and how the numbered folders inside a parent are found and ordered. The
 * name tests are plain tables, while the others build real folders in a temporary directory. Where
 * the order or the failure of a directory listing matters, the listing call is replaced, since a
 * real file system promises neither.
 */
#include "LumaroCore/Rules/Series.h"
#include "Platform/System/Sys.h"
#include "Support/TempDir.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace lumaro;

TEST(Series, SplitCutsAtTheLastRunOfAsciiDigits) {
    using Split = Series::Split;
    // The last field is the padding width. It is the digit count only when a run of two or more
    // digits starts with zero, so "04" gives 2 while "10" and a lone "0" give 0. Seven digits give
    // nothing where six still do, and an earlier run is not tried instead: "Scan 12 1234567" does
    // not split at 12.
    const std::pair<const char*, std::optional<Split>> cases[] = {
        {"Episode 04", Split{"Episode ", 4, "", 2}},
        {"Episode 4", Split{"Episode ", 4, "", 0}},
        {"Episode 10", Split{"Episode ", 10, "", 0}},
        {"0", Split{"", 0, "", 0}},
        {"00", Split{"", 0, "", 2}},
        {"Part 2 final", Split{"Part ", 2, " final", 0}},
        {"Trip 2023-07", Split{"Trip 2023-", 7, "", 2}},
        {"Scan 123456", Split{"Scan ", 123456, "", 0}},
        {"Scan 12 1234567", std::nullopt},
        {"Week 0000001", std::nullopt},
        {"Notes", std::nullopt},
        {"Folge \u0663", std::nullopt}, // Arabic-Indic three is no series number
        {"\u00c9pisode 3 \u00e9t\u00e9", Split{"\u00c9pisode ", 3, " \u00e9t\u00e9", 0}},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(Series::split(name), expected) << name;
}

TEST(Series, NamePadsButNeverCuts) {
    EXPECT_EQ(Series::name("Episode ", 5, "", 2), "Episode 05");
    EXPECT_EQ(Series::name("Episode ", 5, "", 0), "Episode 5");
    EXPECT_EQ(Series::name("Episode ", 123, "", 2), "Episode 123");
    EXPECT_EQ(Series::name("Disc ", 7, " (extras)", 3), "Disc 007 (extras)");
    // The key leaves out number and padding, so "Episode 4" and "Episode 04" in one folder share
    // it.
    EXPECT_EQ(Series::key("~/Shows/Series", "Episode ", ""), "~/Shows/Series|Episode |");
}

TEST(Series, MembersAreNumberedFoldersOrderedByValue) {
    test::TempDir dir;
    for (const char* folder :
         {"Episode 2", "Episode 10", "Episode 9", "episode 7", "Episode 3 extras", "Other"})
        dir.mkdirs(std::string("Shows/") + folder);
    dir.write("Shows/Episode 5", "a file, not a folder");
    dir.mkdirs("elsewhere/Episode 11");
    // A link to a folder counts under the link's own name, while the dangling link made next is
    // left out.
    ASSERT_EQ(::symlink((dir / "elsewhere/Episode 11").c_str(), (dir / "Shows/Episode 11").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "gone").c_str(), (dir / "Shows/Episode 12").c_str()), 0);

    // Text order would put 10 before 2. "episode 7" is missing because the prefix is compared with
    // case, and "Episode 3 extras" because an empty suffix must match exactly.
    const std::vector<Series::Member> expected{
        {"Episode 2", 2, 0}, {"Episode 9", 9, 0}, {"Episode 10", 10, 0}, {"Episode 11", 11, 0}};
    EXPECT_EQ(Series::members(dir / "Shows", "Episode ", ""), expected);
    EXPECT_EQ(Series::members(dir / "Shows", "Episode ", " extras"),
              (std::vector<Series::Member>{{"Episode 3 extras", 3, 0}}));
    EXPECT_TRUE(Series::members(dir / "missing", "Episode ", "").empty());
}

TEST(Series, ZeroPaddedMembersKeepTheirPaddingAndListingOrder) {
    test::TempDir dir;
    for (const char* folder : {"Episode 01", "Episode 02", "Episode 4", "Episode 04", "Episode 03"})
        dir.mkdirs(std::string("Shows/") + folder);

    // Two folders carry the number 4. Equal numbers keep the order of the listing, so both orders
    // are fed in.
    for (const bool plainFirst : {true, false}) {
        sys::ScopedCalls calls;
        calls->listDirectory = [plainFirst](const char*) {
            return std::optional<std::vector<std::string>>(
                plainFirst ? std::vector<std::string>{"Episode 03", "Episode 4", "Episode 01", "Episode 04",
                                                      "Episode 02"}
                           : std::vector<std::string>{"Episode 04", "Episode 02", "Episode 4", "Episode 01",
                                                      "Episode 03"});
        };
        std::vector<Series::Member> expected{
            {"Episode 01", 1, 2}, {"Episode 02", 2, 2}, {"Episode 03", 3, 2}};
        if (plainFirst) {
            expected.insert(expected.end(), {{"Episode 4", 4, 0}, {"Episode 04", 4, 2}});
        } else {
            expected.insert(expected.end(), {{"Episode 04", 4, 2}, {"Episode 4", 4, 0}});
        }
        EXPECT_EQ(Series::members(dir / "Shows", "Episode ", ""), expected) << plainFirst;
    }
}

TEST(Series, AnUnreadableParentHasNoMembers) {
    test::TempDir dir;
    // This folder would be a member, so an empty result can only come from the failed listing.
    dir.mkdirs("Shows/Episode 1");
    sys::ScopedCalls calls;
    calls->listDirectory = [](const char*) -> std::optional<std::vector<std::string>> {
        errno = EACCES;
        return std::nullopt;
    };
    EXPECT_TRUE(Series::members(dir / "Shows", "Episode ", "").empty());
    EXPECT_FALSE(Series::containsKind(FileKind::other, dir / "Shows"));
}

TEST(Series, ContainsKindJudgesVisibleNamesOnly) {
    test::TempDir dir;
    dir.write("shots/Screenshot 2024-03-04 at 14.05.09.png");
    dir.write("hidden/.clip.mp4");
    dir.write("mixed/notes.txt");
    dir.mkdirs("mixed/holiday.mp4"); // a folder, judged by its name like any file
    dir.write("mixed/song.mp3");

    // One name can answer to several kinds, as the screenshot does, but a missing folder holds
    // none, not even "other".
    const std::tuple<std::string, FileKind, bool> cases[] = {
        {"shots", FileKind::image, true},    {"shots", FileKind::screenshot, true},
        {"shots", FileKind::video, false},   {"hidden", FileKind::video, false},
        {"mixed", FileKind::video, true},    {"mixed", FileKind::audio, true},
        {"mixed", FileKind::document, true}, {"mixed", FileKind::image, false},
        {"missing", FileKind::other, false},
    };
    for (const auto& [folder, kind, expected] : cases)
        EXPECT_EQ(Series::containsKind(kind, dir / folder), expected) << folder << " " << kind.rawValue();
}
