/*
 * Checks the model's side work: forgetting its own moves, dropping old series reservations,
 * telling permission errors from others and showing preview data. The tests write private state
 * through AppModelTestAccess, with times counted from the kit's virtual clock, so that a limit can
 * be tested to the microsecond.
 */
#include "LumaroCore/Records/MoveError.h"
#include "LumaroUI/Model/AppModel.h"
#include "Support/ModelKit/ModelKit.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace lumaro {
namespace {

using namespace std::chrono_literals;
using test::AppModelTestAccess;

TEST(AppModelUpkeep, ForgetsItsOwnMovesAfterThirtySeconds) {
    test::ModelKit kit;
    AppModel& model = kit.build(test::ModelOptions().noStore());
    // A reference to the model's own map, so what handle() removes is seen through it.
    auto& moved = AppModelTestAccess::movedByLumaro(model);
    const Date now = kit.time.now();
    // An entry stays while it is younger than 30 s: 29 s and 29.999999 s stay, exactly 30 s and an
    // hour go. A time in the future counts as young.
    moved = {{1, now - 29s}, {2, now - 30s}, {3, now - 29'999'999us}, {4, now + 1s}, {5, now - 1h}};
    model.handle({}); // each batch of the watcher's events begins by forgetting the old ones
    EXPECT_EQ(moved, (std::map<std::uint64_t, Date>{{1, now - 29s}, {3, now - 29'999'999us}, {4, now + 1s}}));
}

TEST(AppModelUpkeep, PassesSeriesReservationsToThePlannerForTwentyMinutes) {
    test::ModelKit kit;
    AppModel& model = kit.build(test::ModelOptions().noStore());
    const Date now = kit.time.now();
    // The limit works the same way: 1199.999999 s is still live, 1200 s is not. The planner gets
    // the bare numbers without their dates.
    AppModelTestAccess::reservations(model) = {
        {"19 min", {3, now - 19min}},
        {"20 min", {4, now - 20min}},
        {"just under", {5, now - 1199'999'999us}},
        {"future", {6, now + 1s}},
    };
    const std::map<std::string, std::int64_t> live{{"19 min", 3}, {"just under", 5}, {"future", 6}};
    EXPECT_EQ(model.context(std::nullopt, "Editor").reservations, live);
    EXPECT_EQ(model.context(std::nullopt, "Editor").frontmostAppName, "Editor");
    EXPECT_EQ(AppModelTestAccess::reservations(model).size(), 4u) << "the model's own list is left as it was";
}

TEST(AppModelUpkeep, TellsARefusedPermissionFromOtherFailures) {
    namespace fs = std::filesystem;
    // Taking the error as auto keeps its concrete type. A parameter of a base type would slice it,
    // and the exception pointer would hold less than was thrown.
    const auto failure = [](auto error) { return std::make_exception_ptr(error); };
    // The error code decides, whichever exception type carries it. An exception without a code is
    // no permission error, whatever its text says, and neither is a null pointer.
    const struct {
        const char* name;
        std::exception_ptr error;
        bool permission;
    } cases[] = {
        {"EACCES", failure(std::system_error(EACCES, std::generic_category())), true},
        {"EPERM", failure(std::system_error(EPERM, std::system_category())), true},
        {"listing refused",
         failure(fs::filesystem_error("list", "/x", std::make_error_code(std::errc::permission_denied))),
         true},
        {"mover refused", failure(MoveError::notPermitted("/x")), true},
        {"mover failed with EACCES", failure(MoveError::failed("/x", EACCES)), true},
        {"missing folder",
         failure(
             fs::filesystem_error("list", "/x", std::make_error_code(std::errc::no_such_file_or_directory))),
         false},
        {"mover failed otherwise", failure(MoveError::failed("/x", EIO)), false},
        {"something else", failure(std::runtime_error("13")), false},
        {"nothing", nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppModel::isPermissionError(c.error), c.permission) << c.name;
}

TEST(AppModelPreview, LoadsDemonstrationDataAndSetsOnlyWhatItIsGiven) {
    test::ModelKit kit;
    AppModel& model = kit.build(test::ModelOptions().noStore());
    const Departure a = test::waiting(1, "a.pdf", test::proposal("G"));
    const MoveRecord record = test::moved("b.pdf", kit.time.now());
    model.loadPreview({a}, {1}, {record}, {});
    EXPECT_EQ(model.departures(), std::vector<Departure>{a});
    EXPECT_EQ(model.tagIDs(), std::vector<std::uint64_t>{1});
    EXPECT_EQ(model.history(), std::vector<MoveRecord>{record});
    EXPECT_TRUE(model.routes().empty());
    EXPECT_FALSE(model.needsWelcome());
    EXPECT_TRUE(AppModelTestAccess::known(model).empty());

    // Leaves a notice with an undo target in place, to show which preview states disturb it.
    model.say("Earlier", UndoTarget::record(record.id));
    AppModel::PreviewState unknown;
    // No departure has id 9, so the failure is dropped. The state sets no notice either, which
    // leaves the earlier one and its undo target alone.
    unknown.failure = {9, "Unknown file"};
    model.loadPreviewState(unknown);
    EXPECT_EQ(model.departures(), std::vector<Departure>{a});
    EXPECT_TRUE(model.noticeUndo());

    AppModel::PreviewState shown;
    shown.welcomed = false;
    shown.notice = "Shown";
    // Id 1 is the departure loaded above, so this failure has somewhere to go.
    shown.failure = {1, "Failed"};
    model.loadPreviewState(shown);
    EXPECT_TRUE(model.needsWelcome());
    EXPECT_EQ(model.notice(), "Shown");
    EXPECT_FALSE(model.noticeUndo()) << "a notice without an undo target removes the earlier one";
    EXPECT_EQ(model.departure(1)->failure, "Failed");
    kit.time.advance(1h);
    EXPECT_EQ(model.notice(), "Shown") << "a preview's notice stays";
}

} // namespace
} // namespace lumaro
