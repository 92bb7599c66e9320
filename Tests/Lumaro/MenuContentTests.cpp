/*
 * Checks the menu as data, without creating any widget: MenuContent::build turns a MenuInput into
 * a tree of MenuEntry values. Two tests write that tree as indented lines, so titles, nesting,
 * ticks and keys can be compared as strings. The text does not show what an item does, so another
 * test looks entries up by title and compares their actions. The last test covers which shortcuts
 * can be shown in a menu at all.
 */
#include "Lumaro/Menu/MenuContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace lumaro {
namespace {

// The menu as lines of text: "-" for a separator, "[x] " for a checked item, nesting by two spaces,
// and the key in braces.
void flatten(const std::vector<MenuEntry>& entries, std::vector<std::string>& out, const std::string& indent = {}) {
    for (const auto& entry : entries) {
        if (entry.kind == MenuEntry::Kind::separator) {
            out.push_back(indent + "-");
            // A separator is written as the dash alone; title, key and children are skipped.
            continue;
        }
        std::string line = indent;
        // An item that can be checked but is not gets "[ ] ", which keeps it apart from a plain
        // item without any box.
        if (entry.kind == MenuEntry::Kind::check) line += entry.checked ? "[x] " : "[ ] ";
        if (entry.kind == MenuEntry::Kind::line) line += "(line) ";
        line += entry.title.toStdString();
        if (!entry.shortcut.isEmpty()) line += " {" + entry.shortcut.toString().toStdString() + "}";
        out.push_back(line);
        // Children follow their parent directly, two spaces deeper, so "Undo Move" inside a recent
        // move inside "Recent Moves" starts with four spaces.
        flatten(entry.children, out, indent + "  ");
    }
}

std::vector<std::string> lines(const MenuInput& input) {
    std::vector<std::string> out;
    flatten(MenuContent::build(input), out);
    return out;
}

const Uuid recordA = Uuid::parse("11111111-1111-4111-8111-111111111111").value();

TEST(MenuContent, AFreshStartShowsOnlyTheFixedItems) {
    // The whole list is compared, so an item added, dropped or moved fails here. The other rows of
    // text are only searched for, which makes this the one check of the full order.
    const std::vector<std::string> expected{
        "(line) Not Watching Yet", "-", "Open Board {Ctrl+Alt+Space}", "-", "Open Archive Folder", "-",
        "Pause", "  For 1 Hour", "  Until Tomorrow Morning", "  Until I Resume", "-", "Settings… {Ctrl+,}",
        "Help", "  Lumaro Help", "  Send Feedback…", "  Copy Diagnostics", "  -", "  Check for Updates…",
        "About Lumaro", "-", "Quit Lumaro {Ctrl+Q}"};
    EXPECT_EQ(lines({.status = "Not Watching Yet"}), expected);
}

// Each row sets only the fields it is about and leaves the others at their defaults. Lines are
// matched whole, indent and key included: "Move 1 Suggested File" does not match "Move 1 Suggested
// Files", and "  Until I Resume" counts as absent once the line ends in a key.
TEST(MenuContent, ConditionalItemsFollowTheModel) {
    struct Case {
        const char* name;
        MenuInput input;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases{
        {"one movable file has no plural", {.movableCount = 1}, {"Move 1 Suggested File"}, {"Move 1 Suggested Files"}},
        {"two movable files", {.movableCount = 2}, {"Move 2 Suggested Files"}, {}},
        {"one older file keeps the plural", {.olderCount = 1}, {"Review 1 Older Files…"}, {}},
        {"an unreadable folder", {.inaccessible = true}, {"Show in File Manager…"}, {}},
        {"undo and recent moves",
         {.undoLastTitle = "Undo Move of “a.pdf”",
          .recentMoves = {{.id = recordA, .name = "a.pdf", .gate = "Finance", .to = "/home/you/Finance/a.pdf"}}},
         {"Undo Move of “a.pdf”", "Recent Moves", "  a.pdf → Finance", "    Undo Move", "    Show in Folder"},
         {}},
        {"paused shows Resume without the submenu",
         {.isPaused = true},
         {"Resume"},
         {"Pause", "  For 1 Hour"}},
        {"paused folders are checked",
         {.watched = {{"/home/you/Downloads", false}, {"/home/you/Desktop", true}}},
         {"Pause Folder", "  [ ] Downloads", "  [x] Desktop"},
         {}},
        {"the pause shortcut shows on its two items",
         {.pauseShortcut = KeyShortcut{35, KeyShortcut::control | KeyShortcut::option, "P"}},
         {"  Until I Resume {Ctrl+Alt+P}"},
         {"  Until I Resume"}},
        {"a pause shortcut on a named key has no menu form",
         {.isPaused = true, .pauseShortcut = KeyShortcut{122, KeyShortcut::control, "F1"}},
         {"Resume"},
         {}},
    };
    for (const auto& c : cases) {
        // Adds the row's name to failures, since the expectations below print only the line that
        // was looked for.
        SCOPED_TRACE(c.name);
        const auto menu = lines(c.input);
        for (const auto& want : c.present) EXPECT_NE(std::find(menu.begin(), menu.end(), want), menu.end()) << want;
        // The name ends in an underscore because "not" is a reserved word in C++.
        for (const auto& not_ : c.absent) EXPECT_EQ(std::find(menu.begin(), menu.end(), not_), menu.end()) << not_;
    }
}

TEST(MenuContent, ItemsCarryWhatTheyActOn) {
    // One recent move and one folder are enough, and they keep the titles looked up below unique
    // in the tree.
    const auto menu = MenuContent::build(
        {.recentMoves = {{.id = recordA, .name = "a.pdf", .gate = "Finance", .to = "/home/you/Finance/a.pdf"}},
         .watched = {{"/home/you/Desktop", true}}});
    // Searches the whole tree and gives the last entry with that title, or null. The pointer leads
    // into menu, so it is valid only as long as menu is.
    const auto find = [&](const QString& title) -> const MenuEntry* {
        const MenuEntry* found = nullptr;
        // A lambda held in auto cannot call itself by name, so the walk is a std::function that
        // captures itself by reference.
        std::function<void(const std::vector<MenuEntry>&)> walk = [&](const std::vector<MenuEntry>& entries) {
            for (const auto& e : entries) {
                if (e.title == title) found = &e;
                walk(e.children);
            }
        };
        walk(menu);
        return found;
    };
    ASSERT_NE(find("Undo Move"), nullptr);
    // The action is compared as a whole, so fields not named here, such as the path, must still
    // have their defaults.
    EXPECT_EQ(find("Undo Move")->action, (MenuAction{.kind = MenuAction::Kind::undoRecord, .record = recordA}));
    EXPECT_EQ(find("Show in Folder")->action.path, "/home/you/Finance/a.pdf");
    // Choosing a checked folder resumes it.
    EXPECT_EQ(find("Desktop")->action,
              (MenuAction{.kind = MenuAction::Kind::setFolderPaused, .path = "/home/you/Desktop", .paused = false}));
}

TEST(MenuContent, MenuShortcutTakesSpaceAndSingleCharacterKeys) {
    struct Case {
        KeyShortcut shortcut;
        std::optional<std::string> shown;
    };
    // Command appears as Meta and option as Alt, and a small "p" is shown as "P". Among keys with
    // a longer name Space is accepted, while F1 and Return give no shortcut.
    const std::vector<Case> cases{
        {{49, KeyShortcut::control | KeyShortcut::option, "Space"}, "Ctrl+Alt+Space"},
        {{35, KeyShortcut::command | KeyShortcut::shift, "p"}, "Meta+Shift+P"},
        {{122, KeyShortcut::control, "F1"}, std::nullopt},
        {{36, KeyShortcut::control, "Return"}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto key = MenuContent::menuShortcut(c.shortcut);
        SCOPED_TRACE(c.shortcut.key);
        // Asserting first that both sides agree on having a value means the expected text is
        // present whenever the block below reads it.
        ASSERT_EQ(key.has_value(), c.shown.has_value());
        if (key) {
            EXPECT_EQ(key->toString().toStdString(), *c.shown);
        }
    }
}

} // namespace
} // namespace lumaro
