/*
 * Checks which entries a tag's menu offers for a departure and what they do when chosen.
 * TagMenu::items turns a departure into a plain list that shown() flattens to one string, so a
 * whole menu is compared at once. TagMenu::fill makes real Qt actions from a departure and a
 * model, and the kit's recorded effects tell what triggering them did.
 */
#include "LumaroUI/Tags/TagMenu.h"
#include "TagScene.h"

#include <QMenu>
#include <gtest/gtest.h>

namespace lumaro {
namespace {

using Status = Departure::Status;
using test::waiting;
using test::withStatusFor;

// The menu as one line: titles joined by ", ", a separator as "|".
std::string shown(const std::vector<TagMenu::Item>& items) {
    std::string line;
    for (const auto& item : items) {
        if (!line.empty()) line += ", ";
        line += item.act == TagMenu::Act::separator ? "|" : item.title.toStdString();
    }
    return line;
}

TEST(TagMenu, ItemsFollowWhereTheFileStands) {
    const Proposal finance = test::proposal("Finance");
    Proposal trash = Proposal::trash("Installer", std::nullopt);
    Departure clash = waiting(1, "a.pdf", finance);
    // The status stays waiting; the clash by itself replaces the move choices with Keep Both, Skip
    // and Leave It.
    clash.clash = Departure::Clash{};
    Departure moved = withStatusFor(waiting(1, "a.pdf", finance), Status::departed);
    moved.facts.path = "/home/you/Documents/Finance/a.pdf";
    Departure movedWithRecord = moved;
    // The record is the sole difference from moved, and it is what brings Undo Move.
    movedWithRecord.recordID = Uuid::random();
    Departure copying = withStatusFor(waiting(1, "a.pdf", finance), Status::moving);
    // A moving file with a progress value can be cancelled. The last case has the same status
    // without one and gets an empty menu.
    copying.progress = 0.1;

    const std::pair<Departure, const char*> cases[] = {
        {clash, "Keep Both, Skip, Leave It in Downloads, |, Show in Folder, Open"},
        {waiting(1, "a.pdf", trash),
         "Move to Trash, Choose Folder…, Archive for Later, Keep in Downloads, |, Show in Folder, Open"},
        {waiting(1, "a.pdf", finance),
         "Move to Finance, Choose Folder…, Archive for Later, Keep in Downloads, |, Show in Folder, Open"},
        {waiting(1, "a.pdf", std::nullopt),
         "Choose Folder…, Archive for Later, Keep in Downloads, |, Show in Folder, Open"},
        {withStatusFor(waiting(1, "a.pdf", finance), Status::held), "Suggest Again, |, Show in Folder, Open"},
        {movedWithRecord, "Undo Move, Show in Folder, Open"},
        {moved, "Show in Folder, Open"},
        {copying, "Cancel Move"},
        {withStatusFor(waiting(1, "a.pdf", finance), Status::moving), ""},
    };
    for (const auto& [departure, line] : cases)
        EXPECT_EQ(shown(TagMenu::items(departure)), line);
}

TEST(TagMenu, NamesKeepTheirAmpersandsAndFolderIsWhereTheFileLiesNow) {
    Departure d = waiting(1, "a.pdf", test::proposal("R&D"));
    d.facts.path = "/home/you/Tom & Jerry/a.pdf";
    // folderName gives the bare name; doubling the "&" is left to the item titles.
    EXPECT_EQ(TagMenu::folderName(d).toStdString(), "Tom & Jerry");
    EXPECT_EQ(
        shown(TagMenu::items(d)),
        "Move to R&&D, Choose Folder…, Archive for Later, Keep in Tom && Jerry, |, Show in Folder, Open");
    QMenu menu;
    test::ModelKit kit;
    TagMenu::fill(menu, kit.build(test::ModelOptions().noStore()), d);
    // Qt shows "&&" as one "&"; a single one would have vanished into a shortcut mark.
    EXPECT_EQ(menu.actions().front()->text().toStdString(), "Move to R&&D");
    // iconText is derived from the text with the shortcut marks resolved, so this is the name as a
    // person reads it.
    EXPECT_EQ(menu.actions().front()->iconText().toStdString(), "Move to R&D");
}

TEST(TagMenu, ShowAndOpenActOnTheFileWhereItIs) {
    test::ModelKit kit;
    AppModel& model = kit.build(test::ModelOptions().noStore());
    Departure moved = withStatusFor(waiting(1, "a b.pdf", test::proposal("Finance")), Status::departed);
    moved.facts.path = "/home/you/Documents/Finance/a b.pdf";
    QMenu menu;
    TagMenu::fill(menu, model, moved);
    // A departed file without a record has just Show in Folder and Open, so triggering the whole
    // menu must leave exactly two calls, in menu order.
    for (QAction* action : menu.actions())
        action->trigger();
    EXPECT_EQ(kit.effects.calls, (std::vector<std::string>{"reveal /home/you/Documents/Finance/a b.pdf",
                                                           "open /home/you/Documents/Finance/a b.pdf"}));
}

} // namespace
} // namespace lumaro
