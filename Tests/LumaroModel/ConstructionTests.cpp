#include "LumaroUI/Model/AppModel.h"
#include "Support/ModelKit/ModelKit.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace lumaro {
namespace {

namespace fs = std::filesystem;

enum class Saved { nothing, undecodable, folder, droppedRoute, welcomed };

struct StartCase {
    const char* name;
    Saved saved;
    // The alert's title and the start of its text; nothing: no alert.
    std::optional<std::pair<std::string, std::string>> alert;
    std::size_t backups;
    bool welcomed;
    std::size_t routes = 4;
};

class Start : public testing::TestWithParam<StartCase> {};

// Whatever was wrong with the saved state is said in an alert that stays until dismissed, the file is
// kept, and the first save writes the state file as usual.
TEST_P(Start, LoadsWhatTheStoreHasAndSaysWhatWentWrong) {
    const StartCase& c = GetParam();
    test::ModelKit kit;
    const std::string stateFile = kit.home.stateFile();
    switch (c.saved) {
    case Saved::nothing:
        break;
    case Saved::undecodable:
        test::writeFile(stateFile, "{\"schema\": 1, \"routes\": ");
        break;
    case Saved::folder: // a folder where the file should be cannot be read, even by root
        test::makeFolders(stateFile);
        break;
    case Saved::droppedRoute:
    case Saved::welcomed: {
        LumaroState saved = LumaroState::fresh(kit.home.path());
        saved.welcomed = true;
        saved.routes.pop_back(); // a built-in added since this file was written
        std::string bytes = saved.encoded();
        if (c.saved == Saved::droppedRoute)
            bytes.replace(bytes.find("\"mode\":\"ask\""), 12, "\"mode\":\"no\"");
        test::writeFile(stateFile, bytes);
        break;
    }
    }
    const std::string before =
        c.saved == Saved::folder || !fs::exists(stateFile) ? "" : test::readFile(stateFile);

    AppModel& model = kit.build();

    EXPECT_FALSE(model.notice()) << "a notice that fades is no place for this";
    if (c.alert) {
        ASSERT_EQ(model.alerts().size(), 1u);
        EXPECT_EQ(model.alerts().front().title, c.alert->first);
        EXPECT_TRUE(model.alerts().front().text.starts_with(c.alert->second)) << model.alerts().front().text;
        // It names the copy it kept.
        const std::string kept = fs::path(kit.store()->backups().front()).filename();
        EXPECT_NE(model.alerts().front().text.find("\u201C" + kept + "\u201D"), std::string::npos);
    } else {
        EXPECT_TRUE(model.alerts().empty());
    }
    EXPECT_EQ(kit.store()->backups().size(), c.backups);
    EXPECT_EQ(model.needsWelcome(), !c.welcomed);
    EXPECT_EQ(model.routes().size(), c.routes) << "every built-in route is there";
    EXPECT_EQ(model.settings(), LumaroSettings::defaults(kit.home.path()));
    EXPECT_EQ(model.scope().watchedFolders().size(), 2u);

    // Construction saves nothing: whatever is on disk is as it was until the first change.
    model.flush();
    if (c.saved == Saved::nothing || c.saved == Saved::folder) {
        EXPECT_FALSE(fs::exists(stateFile));
    } else {
        EXPECT_EQ(test::readFile(stateFile), before);
    }

    model.markWelcomed();
    model.flush();
    const auto written = LumaroState::decoded(test::readFile(stateFile));
    ASSERT_TRUE(written);
    EXPECT_TRUE(written->welcomed);
    EXPECT_EQ(written->routes.size(), c.routes);

    // Seen and dismissed, it is gone; nothing else changes.
    model.dismissAlerts();
    EXPECT_TRUE(model.alerts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    AppModel, Start,
    testing::Values(
        StartCase{"firstStart", Saved::nothing, std::nullopt, 0, false},
        StartCase{"undecodable", Saved::undecodable,
                  std::pair<std::string, std::string>{
                      "Saved Routes Set Aside", "Lumaro couldn't read its saved routes: it ends too soon, "
                                                "after 24 bytes. It kept a copy as \u201C"},
                  1, false},
        StartCase{"folder", Saved::folder,
                  std::pair<std::string, std::string>{
                      "Saved Routes Set Aside", "Lumaro couldn't read its saved routes: it is a folder. "
                                                "It set the file aside as \u201C"},
                  1, false},
        StartCase{"droppedRoute", Saved::droppedRoute,
                  std::pair<std::string, std::string>{
                      "Saved Records Left Out", "Lumaro couldn't read 1 saved record (1 route), so it left "
                                                "it out and kept a copy of the file as \u201C"},
                  1, true, 4},
        StartCase{"welcomedWithABuiltInMissing", Saved::welcomed, std::nullopt, 0, true}),
    [](const auto& info) { return info.param.name; });

TEST(AppModelStart, UsesAGivenStateButStillReportsTheStoresTrouble) {
    test::ModelKit kit;
    test::writeFile(kit.home.stateFile(), "not json");
    auto store = std::make_shared<Store>(kit.home.folders().data, std::chrono::duration<double>(0));
    (void)store->load(kit.home.path());
    LumaroState given = LumaroState::fresh(kit.home.path());
    given.routes.clear();
    given.held = {42};

    AppModel& model = kit.build(test::ModelOptions().given(given), store);

    EXPECT_EQ(model.state().held, std::set<std::uint64_t>{42});
    EXPECT_EQ(model.routes().size(), 4u);
    ASSERT_EQ(model.alerts().size(), 1u);
    EXPECT_EQ(model.alerts().front().title, "Saved Routes Set Aside");
}

// Whoever finds a problem with Lumaro's data says it through the one alert; the shell hears of each
// new one once, and the same problem said twice is one alert.
TEST(AppModelAlerts, StayUntilDismissedAndAreToldOnceEach) {
    test::ModelKit kit;
    AppModel& model = kit.build();
    std::vector<std::string> told;
    QObject::connect(&model, &AppModel::alerted, [&](const AppModel::Alert& a) { told.push_back(a.text); });
    const AppModel::Alert journal{"Crash Journal Set Aside", "Lumaro couldn't read its crash journal."};
    model.alert(journal);
    model.alert(journal);
    model.alert({"Other", "Something else."});
    EXPECT_EQ(model.alerts().size(), 2u);
    EXPECT_EQ(told, (std::vector<std::string>{journal.text, "Something else."}));
    kit.time.advance(std::chrono::hours(1));
    EXPECT_EQ(model.alerts().size(), 2u) << "alerts do not fade";
    model.dismissAlerts();
    EXPECT_TRUE(model.alerts().empty());
}

TEST(AppModelStart, WithoutAStoreStartsFreshForItsHomeAndKeepsItsJournalInMemory) {
    test::ModelKit kit;
    AppModel& model = kit.build(test::ModelOptions().noStore());
    EXPECT_EQ(model.state(), [&] {
        LumaroState fresh = LumaroState::fresh(kit.home.path());
        fresh.routes = model.routes(); // new ids
        return fresh;
    }());
    EXPECT_FALSE(model.journal()->path());
    EXPECT_FALSE(model.notice());
    model.flush(); // nothing to write to
}

TEST(AppModelStart, KeepsItsJournalBesideTheStateFile) {
    test::ModelKit kit;
    AppModel& model = kit.build();
    EXPECT_EQ(model.journal()->path(), kit.home.folders().data + "/inflight.json");
}

} // namespace
} // namespace lumaro
