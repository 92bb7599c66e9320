/*
 * Checks small value types next to the model, mostly without building one: how a departure gets
 * its name and compares, how a catch-up resolves its folders, what the empty effects answer, and
 * how tabs are read from text. The tests construct the values directly and compare the results.
 */
#include "LumaroUI/Model/AppModel.h"
#include "Support/ModelKit/ModelKit.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace lumaro {
namespace {

using test::facts;
using test::proposal;

TEST(Departure, IsNamedByTheProposalsNewNameOnlyWhenItRenames) {
    Departure plain = test::waiting(7, "Report.pdf", proposal("Finance"));
    EXPECT_EQ(plain.name(), "Report.pdf");
    EXPECT_EQ(plain.id(), 7u);

    Proposal renaming = proposal("Screenshots");
    // The new name replaces the file's own name as a whole, extension included.
    renaming.newName = "Editor — Mar 4 at 14.05.09.png";
    EXPECT_EQ(test::waiting(8, "Screenshot.png", renaming).name(), "Editor — Mar 4 at 14.05.09.png");
}

TEST(Departure, IsUnsortedOnlyWithoutAProposalAndComparesEveryField) {
    EXPECT_TRUE(test::waiting(1, "a", std::nullopt).isUnsorted());
    // A Trash proposal is a destination like any other, so such a file counts as sorted.
    EXPECT_FALSE(test::waiting(1, "a", Proposal::trash("Installer", std::nullopt)).isUnsorted());

    Departure copying = test::waiting(1, "a", proposal("G"));
    Departure other = copying;
    EXPECT_EQ(copying, other);
    // Changing this single field must make the copies unequal; a comparison that left it out would
    // hide progress from code that looks for changes.
    other.progress = 0.5;
    EXPECT_NE(copying, other);
    EXPECT_FALSE(copying.archived);
    EXPECT_FALSE(copying.failure || copying.progress || copying.clash);
}

TEST(CatchUp, KeepsTheFoldersInOrderAndRepeatsCanonical) {
    test::TempDir dir;
    const std::string real = dir.mkdirs("Real");
    ASSERT_EQ(::symlink(real.c_str(), (dir / "Link").c_str()), 0);
    // The link resolves to Real, and Other, which does not exist, keeps its path. The list
    // therefore holds Real twice, and neither the order nor the duplicate is tidied up.
    const CatchUp catchUp(Date{}, {dir / "Link", dir / "Other", real});
    EXPECT_EQ(catchUp.replayed, (std::vector<std::string>{real, dir / "Other", real}));
}

TEST(Effects, NoneAnswersNothingAndFalse) {
    const Effects none = Effects::none();
    EXPECT_FALSE(none.setLaunchAtLogin(true));
    EXPECT_FALSE(none.launchAtLogin());
    EXPECT_FALSE(none.frontmostAppName());
    EXPECT_FALSE(none.isPreviewing());
    std::vector<std::optional<std::string>> answers;
    const auto answered = [&](std::optional<std::string> path) { answers.push_back(std::move(path)); };
    none.chooseFolder("Move “a” to…", std::nullopt, "Move Here", answered);
    none.chooseSaveFile("Export Routes", "routes.json", answered);
    none.chooseFile("Import Routes", "Import", answered);
    // The check directly follows the calls, so a callback that was dropped or postponed would
    // leave fewer than three entries.
    EXPECT_EQ(answers, (std::vector<std::optional<std::string>>(3))) << "each answers nothing, at once";
}

TEST(AppModelTab, IsMadeOnlyFromItsExactRawValue) {
    const struct {
        const char* raw;
        std::optional<AppModel::Tab> tab;
    } cases[] = {
        {"departures", AppModel::Tab::departures},
        {"departed", AppModel::Tab::departed},
        {"routes", AppModel::Tab::routes},
        {"Routes", std::nullopt},
        {"routes ", std::nullopt},
        {"", std::nullopt},
    };
    // Case and trailing blanks count, and unknown text gives no tab rather than a default one.
    for (const auto& c : cases)
        EXPECT_EQ(AppModel::tabFromRawValue(c.raw), c.tab) << c.raw;
    // The round trip over the list of tabs catches a raw value that is written but cannot be read
    // back.
    for (const AppModel::Tab tab : AppModel::allTabs)
        EXPECT_EQ(AppModel::tabFromRawValue(AppModel::rawValue(tab)), tab);
}

} // namespace
} // namespace lumaro
