/*
 * Runs route export and import through a whole AppModel, with real files under the kit's home and
 * the file dialogs answered in advance. A test puts the answer into savedFiles or openedFiles,
 * runs exported() or imported(), and compares the complete report: its wording and the flag that
 * marks a problem. Both helpers return what the callback left behind, so the model has to report
 * before its call returns. The tests then look at what the transfer touched: the file on disk, the
 * routes, the saved state and the plans of waiting files.
 */
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Records/RouteTransfer.h"
#include "LumaroUI/Model/AppModel.h"
#include "Support/ModelKit/ModelKit.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

namespace lumaro {
namespace {

using test::AppModelTestAccess;
using Report = AppModel::TransferReport;

class Transfer : public testing::Test {
protected:
    // Makes the two folders that most of the learned routes below point to, then builds a model
    // from a fresh state.
    Transfer() {
        kit.home.dir().mkdirs("Documents/PDFs");
        kit.home.dir().mkdirs("Pictures/Books");
        build(LumaroState::fresh(kit.home.path()));
    }

    // Takes the state by value, so the caller's copy keeps its own welcomed flag and can still be
    // compared with afterwards. A test may build again: model then points to the newest model, and
    // the helpers follow it.
    void build(LumaroState state) {
        state.welcomed = true;
        model = &kit.build(test::ModelOptions().given(std::move(state)));
    }
    // Two routes made here at the same virtual time differ just in id, matcher and folder. The id
    // is random, so an import can't recognise a route by an id this helper gave out twice.
    Route learned(Matcher matcher, const std::string& folder) const {
        return Route{Uuid::random(),
                     std::move(matcher),
                     Target::folder(folder),
                     RouteMode::ask,
                     4,
                     1,
                     kit.time.now(),
                     kit.time.now(),
                     false};
    }
    bool saved() { return test::savedSinceLastLook(*model, kit.home); }
    // The callback writes to a local variable, which is gone once this returns, so it must not run
    // later. A closed dialog and a callback that never ran both come back as nullopt.
    std::optional<Report> exported() {
        std::optional<Report> report;
        model->exportRoutes([&](std::optional<Report> r) { report = std::move(r); });
        return report;
    }
    std::optional<Report> imported() {
        std::optional<Report> report;
        model->importRoutes([&](std::optional<Report> r) { report = std::move(r); });
        return report;
    }
    std::string home(std::string_view relative) const { return kit.home / relative; }
    // Reuses one file name, so the contents of each case take the place of those before, and
    // answers the next open dialog with it.
    std::optional<Report> importFile(std::string_view contents) {
        const std::string file = kit.home.dir().write("routes-in.json", contents);
        kit.effects.openedFiles = {file};
        return imported();
    }

    test::ModelKit kit;
    AppModel* model = nullptr;
};

TEST_F(Transfer, ExportWritesEveryRouteAndCountsTheLearnedOnes) {
    const std::string target = home("Documents/backup.json");
    kit.effects.savedFiles = {target};
    EXPECT_EQ(exported(), (Report{"Exported 0 learned routes to “backup.json”.", false}));
    ASSERT_EQ(kit.effects.calls.size(), 1u);
    // The suggested name ends in the date of the export, so its shape is matched rather than a
    // fixed text.
    EXPECT_TRUE(
        std::regex_match(kit.effects.calls[0],
                         std::regex(R"(chooseSaveFile Export Routes Lumaro Routes \d{4}-\d\d-\d\d\.json)")));
    // The mask keeps the nine permission bits. They must come to 0600: the owner reads and writes,
    // group and others get nothing.
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_NE(test::readFile(target).find("\"duplicate\""), std::string::npos)
        << "built-in routes are written too";

    // The export above counted 0 although the built-in routes were in the file. One learned route
    // raises the count to 1.
    AppModelTestAccess::editState(*model, [&](LumaroState& s) {
        s.routes.push_back(learned(Matcher::ext("pdf"), home("Documents/PDFs")));
    });
    // The same path again, so this export has to succeed over a file that already exists.
    kit.effects.savedFiles = {target};
    EXPECT_EQ(exported(), (Report{"Exported 1 learned route to “backup.json”.", false}));

    // The parent folder is missing. The export has to report that and must not create the folder
    // to get its way.
    kit.effects.savedFiles = {home("No Such Folder/routes.json")};
    EXPECT_EQ(exported(), (Report{"Lumaro couldn't save “routes.json”. Try another folder.", true}));
    EXPECT_FALSE(std::filesystem::exists(home("No Such Folder")));

    // A dialog closed without a choice yields no report at all, neither a success nor a problem.
    kit.effects.savedFiles = {std::nullopt};
    EXPECT_EQ(exported(), std::nullopt);
    EXPECT_FALSE(saved()) << "an export changes nothing";
}

// Linux lets a folder be named in another encoding; the routes file cannot hold such a name as it is.
TEST_F(Transfer, ExportLeavesOutTheRoutesItCannotWriteAndNamesThem) {
    // In UTF-8 the byte E9 opens a sequence of three bytes. Here the name ends after it, or a
    // slash follows, so the path is not valid UTF-8 either way.
    const std::string latin1 = home("Documents/Caf\xe9");
    std::filesystem::create_directories(latin1);
    AppModelTestAccess::editState(*model, [&](LumaroState& s) {
        s.routes.push_back(learned(Matcher::ext("pdf"), home("Documents/PDFs")));
        s.routes.push_back(learned(Matcher::ext("txt"), latin1));
    });
    const std::string target = home("Documents/backup.json");
    kit.effects.savedFiles = {target};
    EXPECT_EQ(exported(),
              (Report{"Exported 1 learned route to “backup.json”. Left out 1: .txt files — its folder's name "
                      "isn't valid UTF-8.",
                      true}));
    const std::string written = test::readFile(target);
    EXPECT_NE(written.find("\"~/Documents/PDFs\""), std::string::npos);
    // The route is left out whole, not written with a mangled folder name.
    EXPECT_EQ(written.find("\"txt\""), std::string::npos);

    // With two routes left out, the report names the first with its reason and counts the other as
    // "1 more". The subfolder is never created: the name alone keeps the route out.
    AppModelTestAccess::editState(*model, [&](LumaroState& s) {
        s.routes.push_back(learned(Matcher::host("example.test"), latin1 + "/Sites"));
    });
    kit.effects.savedFiles = {target};
    EXPECT_EQ(exported(),
              (Report{"Exported 1 learned route to “backup.json”. Left out 2: .txt files — its folder's name "
                      "isn't valid UTF-8 (and 1 more).",
                      true}));
}

TEST_F(Transfer, ExportThenImportIntoAFreshStateRestoresTheRoutes) {
    const Route pdfs = learned(Matcher::ext("pdf"), home("Documents/PDFs"));
    const Route books = learned(Matcher::ext("epub"), home("Pictures/Books"));
    LumaroState original = LumaroState::fresh(kit.home.path());
    original.routes.push_back(pdfs);
    original.routes.push_back(books);
    // Changes a built-in route too, so that the import has to carry over more than the two learned
    // ones.
    for (Route& r : original.routes) {
        if (r.matcher.which() == Matcher::Case::screenshot)
            r.target = Target::monthly(home("Pictures/Shots"));
    }
    build(original);
    const std::string file = home("Documents/routes.json");
    kit.effects.savedFiles = {file};
    ASSERT_EQ(exported(), (Report{"Exported 2 learned routes to “routes.json”.", false}));

    build(LumaroState::fresh(kit.home.path()));
    // The departure has no proposal yet, so one found after the import must come from replanning.
    Departure waiting(test::facts(home("Downloads/a.pdf"), 1), std::nullopt, Departure::Status::boarding,
                      std::nullopt, std::nullopt, false);
    AppModelTestAccess::setDepartures(*model, {waiting});
    kit.effects.openedFiles = {file};

    // The file holds six routes: four match the built-in ones of the fresh state and are updated,
    // the two learned ones are new.
    EXPECT_EQ(imported(), (Report{"Added 2 routes, updated 4.", false}));
    EXPECT_EQ(kit.effects.calls.back(), "chooseFile Import Routes [Import]");
    ASSERT_EQ(model->routes().size(), 6u);
    // Indexes 0 to 3 are the built-in routes. The added ones follow in the order of the file, so
    // the same index fits both lists.
    for (std::size_t i = 4; i < 6; ++i) {
        const Route& restored = model->routes()[i];
        const Route& from = original.routes[i];
        EXPECT_EQ(restored.matcher, from.matcher);
        EXPECT_EQ(restored.target, from.target);
        EXPECT_EQ(restored.uses, from.uses);
        EXPECT_NE(restored.id, from.id) << "an added route gets an id of its own";
    }
    EXPECT_EQ(model->settings().screenshotFolder, home("Pictures/Shots")) << "the screenshot folder follows";
    EXPECT_TRUE(saved());
    ASSERT_TRUE(model->departure(1)->proposal) << "waiting files are replanned";
    EXPECT_EQ(model->departure(1)->proposal->directory, home("Documents/PDFs"));

    // A second import of the same file finds a match for each of the six, so nothing is added and
    // the count stays at 6.
    kit.effects.openedFiles = {file};
    EXPECT_EQ(imported(), (Report{"Updated 6.", false}));
    EXPECT_EQ(model->routes().size(), 6u);
    EXPECT_TRUE(saved());
}

TEST_F(Transfer, ImportReportsSkippedRoutesAndRefusedFilesWithoutChangingAnything) {
    const struct {
        const char* name;
        std::string contents;
        Report report;
    } cases[] = {
        {"no routes",
         R"({"format": "lumaro-routes", "version": 1, "routes": []})",
         {"No routes imported.", false}},
        {"one skipped",
         R"({"format": "lumaro-routes", "version": 1, "routes": [{}]})",
         {"No routes imported. Skipped 1: A route — This version of Lumaro can't read it.", true}},
        {"three skipped",
         R"({"format": "lumaro-routes", "version": 1, "routes": [{}, 1, []]})",
         {"No routes imported. Skipped 3: A route — This version of Lumaro can't read it. (and 2 more)",
          true}},
        {"not a routes file",
         R"({"routes": []})",
         {"That file isn't a Lumaro routes file. Use one made with Export Routes…", true}},
        {"from a newer version",
         R"({"format": "lumaro-routes", "version": 2, "routes": []})",
         {"That file was made by a newer version of Lumaro. Update Lumaro, then import it again.", true}},
    };
    // "Stale" is a marker: replanning the waiting file would replace this proposal, so finding it
    // after an import shows that no plan was made.
    Departure waiting(test::facts(home("Downloads/a.pdf"), 1), test::proposal("Stale"),
                      Departure::Status::boarding, std::nullopt, std::nullopt, false);
    AppModelTestAccess::setDepartures(*model, {waiting});
    const std::vector<Route> routes = model->routes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(importFile(c.contents), c.report);
        EXPECT_EQ(model->routes(), routes);
        EXPECT_FALSE(saved());
        EXPECT_EQ(model->departure(1)->proposal->gate, "Stale") << "nothing replanned";
    }

    // A chosen file that can't be opened is reported as a problem, while a dialog closed without a
    // choice gives no report.
    kit.effects.openedFiles = {home("missing.json")};
    EXPECT_EQ(imported(), (Report{"Lumaro couldn't open that file.", true}));
    kit.effects.openedFiles = {std::nullopt};
    EXPECT_EQ(imported(), std::nullopt);
}

TEST_F(Transfer, ImportWordsAddedAndUpdatedRoutesWithSkippedOnesAsAProblem) {
    AppModelTestAccess::editState(
        *model, [&](LumaroState& s) { s.routes.push_back(learned(Matcher::ext("pdf"), home("Documents"))); });
    // The pdf route has the matcher of the one already there but another id and folder, so it
    // counts as the update. The epub and mobi routes are the two additions, and the iso route is
    // refused for its folder.
    const std::vector<Route> incoming{learned(Matcher::ext("pdf"), home("Documents/PDFs")),
                                      learned(Matcher::ext("epub"), home("Pictures/Books")),
                                      learned(Matcher::ext("mobi"), home("Pictures/Books")),
                                      learned(Matcher::ext("iso"), "/usr/share")};
    const std::string file = home("Documents/mixed.json");
    // Exported directly, since these routes never belong to the model. The system folder gets into
    // the file this way and is refused on import.
    ASSERT_TRUE(
        Store::writePrivately(RouteTransfer::exportRoutes(incoming, kit.home.path(), kit.time.now()), file));

    kit.effects.openedFiles = {file};
    EXPECT_EQ(
        imported(),
        (Report{"Added 2 routes, updated 1. Skipped 1: .iso files — “share” is a system folder. Lumaro only "
                "files things into your own folders.",
                true}));
    EXPECT_TRUE(saved()) << "what was taken is saved although some routes were skipped";
}

} // namespace
} // namespace lumaro
