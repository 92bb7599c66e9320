#include "LumaroUI/Model/AppModel.h"
#include "Support/ModelKit/ModelKit.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace lumaro {
namespace {

namespace fs = std::filesystem;

constexpr const char* kKeptCopy =
    "Lumaro couldn't read its saved routes, so it kept a copy and started fresh.";
constexpr const char* kUntouched = "Lumaro couldn't read its saved routes. It left them untouched and won't "
                                   "save changes until it's restarted.";

enum class Saved { nothing, undecodable, unreadable, welcomed };

struct StartCase {
    const char* name;
    Saved saved;
    std::optional<std::string> notice;
    std::size_t backups;
    bool welcomed;
};

class Start : public testing::TestWithParam<StartCase> {};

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
    case Saved::unreadable: // a folder where the file should be cannot be read, even by root
        test::makeFolders(stateFile);
        break;
    case Saved::welcomed: {
        LumaroState saved = LumaroState::fresh(kit.home.path());
        saved.welcomed = true;
        saved.routes.pop_back(); // a built-in added since this file was written
        test::writeFile(stateFile, saved.encoded());
        break;
    }
    }
    const std::string before = c.saved == Saved::unreadable ? ""
                               : fs::exists(stateFile)      ? test::readFile(stateFile)
                                                            : "";

    AppModel& model = kit.build();

    EXPECT_EQ(model.notice(), c.notice);
    EXPECT_EQ(kit.store()->backups().size(), c.backups);
    EXPECT_EQ(model.needsWelcome(), !c.welcomed);
    EXPECT_EQ(model.routes().size(), 4u) << "every built-in route is there";
    EXPECT_EQ(model.settings(), LumaroSettings::defaults(kit.home.path()));
    EXPECT_EQ(model.scope().watchedFolders().size(), 2u);

    // Construction saves nothing: whatever was on disk is as it was until the first change.
    model.flush();
    if (c.saved == Saved::nothing) {
        EXPECT_FALSE(fs::exists(stateFile));
    } else if (c.saved != Saved::unreadable) {
        EXPECT_EQ(test::readFile(stateFile), before);
    }

    model.markWelcomed();
    model.flush();
    if (c.saved == Saved::unreadable) {
        EXPECT_TRUE(fs::is_directory(stateFile)) << "a file the store could not read is never written over";
    } else {
        const auto written = LumaroState::decoded(test::readFile(stateFile));
        ASSERT_TRUE(written);
        EXPECT_TRUE(written->welcomed);
        EXPECT_EQ(written->routes.size(), 4u);
    }
}

INSTANTIATE_TEST_SUITE_P(AppModel, Start,
                         testing::Values(StartCase{"firstStart", Saved::nothing, std::nullopt, 0, false},
                                         StartCase{"undecodable", Saved::undecodable, kKeptCopy, 1, false},
                                         StartCase{"unreadable", Saved::unreadable, kUntouched, 0, false},
                                         StartCase{"welcomedWithABuiltInMissing", Saved::welcomed,
                                                   std::nullopt, 0, true}),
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
    EXPECT_EQ(model.notice(), kKeptCopy);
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
