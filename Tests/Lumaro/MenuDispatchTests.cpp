/*
 * Hand-built actions go through the menu's dispatcher, and the tests check where each one lands:
 * in the model's state, in the calls recorded by the kit's effects, or in the shell list, which
 * the four callbacks fill in place of a real application shell. The other direction, from model to
 * menu, is checked by reading a MenuInput off the same model. Time is taken from the kit's clock,
 * so the end of a pause can be compared exactly.
 */
#include "Lumaro/Menu/MenuDispatch.h"
#include "Support/ModelKit/ModelKit.h"

#include <QUrl>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace lumaro {
namespace {

using K = MenuAction::Kind;

struct Fixture : ::testing::Test {
    test::ModelKit kit;
    AppModel& model = kit.build(test::ModelOptions().alreadyWelcomed());
    std::vector<std::string> shell;
    // Members are initialised in the order they are declared, so kit and model must stay above the
    // dispatcher, which is given the model. For an address only the scheme is kept, which tells
    // mail from web without repeating the whole URL.
    MenuDispatch dispatch{
        model,
        {.openSettings = [this] { shell.emplace_back("settings"); },
         .about = [this] { shell.emplace_back("about"); },
         .quit = [this] { shell.emplace_back("quit"); },
         .openUrl = [this](const QUrl& url) { shell.push_back("url " + url.scheme().toStdString()); }}};

    void choose(MenuAction action) { dispatch(action, kit.time.now()); }
};

using MenuDispatchTest = Fixture;

TEST_F(MenuDispatchTest, TheMenuReadsTheModelsState) {
    const std::string downloads = model.settings().watched.front();
    model.setFolderPaused(downloads, true);
    test::AppModelTestAccess::setOlderWithIdeas(model, {test::facts(kit.home / "Downloads/a.pdf", 7)});
    const MenuInput input = menuInput(model, kit.time.now());
    EXPECT_EQ(input.olderCount, 1);
    // One paused folder is not a pause of the whole program: the folder's own flag is set, while
    // isPaused stays false.
    EXPECT_FALSE(input.isPaused);
    ASSERT_EQ(input.watched.size(), model.settings().watched.size());
    EXPECT_TRUE(input.watched.front().paused);
    EXPECT_FALSE(input.status.isEmpty());
    EXPECT_FALSE(input.undoLastTitle);
    EXPECT_TRUE(input.recentMoves.empty());
}

TEST_F(MenuDispatchTest, PausingItemsChangeThePause) {
    choose({.kind = K::pauseForHour});
    ASSERT_TRUE(model.settings().pausedUntil);
    EXPECT_EQ(*model.settings().pausedUntil, kit.time.now() + std::chrono::hours(1));
    EXPECT_TRUE(menuInput(model, kit.time.now()).isPaused);

    choose({.kind = K::resume});
    EXPECT_FALSE(model.isPaused());

    choose({.kind = K::pauseUntilResumed});
    // An open-ended pause uses the same field as a timed one, with distantFuture as its end.
    EXPECT_EQ(model.settings().pausedUntil, distantFuture);

    choose({.kind = K::pauseUntilMorning});
    ASSERT_TRUE(model.settings().pausedUntil);
    // The length of this pause depends on the hour at which it is chosen, so only a range is
    // checked here: later than now, and at most two days away.
    EXPECT_GT(*model.settings().pausedUntil, kit.time.now());
    EXPECT_LE(*model.settings().pausedUntil, kit.time.now() + std::chrono::hours(48));

    const std::string desktop = model.settings().watched.back();
    choose({.kind = K::setFolderPaused, .path = desktop, .paused = true});
    EXPECT_TRUE(model.settings().isFolderPaused(desktop));
    choose({.kind = K::setFolderPaused, .path = desktop, .paused = false});
    EXPECT_FALSE(model.settings().isFolderPaused(desktop));
}

TEST_F(MenuDispatchTest, ItemsReachTheBoardTheDesktopAndTheShell) {
    choose({.kind = K::openBoard});
    EXPECT_TRUE(model.boardOpen());
    // Closed again, or the next check would pass on the board that openBoard left open.
    model.setBoardOpen(false);
    choose({.kind = K::reviewOlder});
    EXPECT_TRUE(model.boardOpen());

    choose({.kind = K::revealRecord, .path = "/somewhere/a.pdf"});
    choose({.kind = K::copyDiagnostics});
    choose({.kind = K::openArchive});
    // The calls are compared as one list, so their order counts too, and a further effect from any
    // of the three items would fail the test.
    const std::vector<std::string> expected{"reveal /somewhere/a.pdf", "copyToClipboard",
                                            "open " + model.archiveBase()};
    EXPECT_EQ(kit.effects.calls, expected);
    EXPECT_TRUE(std::filesystem::is_directory(model.archiveBase()));

    for (K kind : {K::settings, K::about, K::quit})
        choose({.kind = kind});
    const std::vector<std::string> shellCalls{"settings", "about", "quit"};
    EXPECT_EQ(shell, shellCalls);
}

TEST_F(MenuDispatchTest, HelpOpensTheReadmeAndConfiguredAddresses) {
    const std::string readme = kit.home / "README.md";
    { std::ofstream(readme) << "# Lumaro\n"; }
    // The first help file does not exist, so the dispatcher has to pass over it and open the
    // second.
    dispatch.links = {.helpFiles = {kit.home / "none/README.md", readme},
                      .updatesUrl = "https://updates.test/lumaro",
                      .feedbackAddress = "mail@lumaro.test"};
    for (K kind : {K::help, K::feedback, K::whatsNew})
        choose({.kind = kind});
    // The readme goes out through the effects, the two addresses through the openUrl callback, so
    // each list must hold its own calls and nothing of the other's.
    EXPECT_EQ(kit.effects.calls, std::vector<std::string>{"open " + readme});
    EXPECT_EQ(shell, (std::vector<std::string>{"url mailto", "url https"}));
    EXPECT_EQ(model.notice(), std::nullopt);
}

TEST_F(MenuDispatchTest, WithoutAddressesTheHelpMenuSaysWhereToTurn) {
    dispatch.links = {.helpFiles = {kit.home / "none/README.md"}};
    const struct {
        K kind;
        const char* said;
    } cases[] = {{K::help, Links::noHelp}, {K::feedback, Links::noFeedbackAddress}, {K::whatsNew, Links::noUpdatesPage}};
    for (const auto& c : cases) {
        choose({.kind = c.kind});
        EXPECT_EQ(model.notice(), std::optional<std::string>(c.said));
    }
    // A notice is all that happens: no empty address reaches the shell and no missing file is
    // opened.
    EXPECT_TRUE(shell.empty());
    EXPECT_TRUE(kit.effects.calls.empty());
    EXPECT_NE(std::string(Links::noUpdatesPage).find("package manager"), std::string::npos);
}

TEST_F(MenuDispatchTest, AnUnreadableFolderIsShownInTheFileManager) {
    const std::string locked = kit.home / "Downloads";
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    model.checkAccess();
    // The rights come back before any check can end the test, so the folder is usable again on
    // every path. The model still lists it as inaccessible, because that list dates from
    // checkAccess above.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    if (model.inaccessible().empty()) GTEST_SKIP() << "running with the power to read any folder";
    EXPECT_TRUE(menuInput(model, kit.time.now()).inaccessible);
    choose({.kind = K::showUnreadableFolder});
    ASSERT_FALSE(kit.effects.calls.empty());
    EXPECT_EQ(kit.effects.calls.back(), "reveal " + model.inaccessible().front());
}

} // namespace
} // namespace lumaro
