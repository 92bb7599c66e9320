/*
 * Supports the rest of the model with tab names for storage, expiry of short-lived entries, the
 * planner's context, a test for permission errors, saving, and the loading of preview data. Expiry
 * is measured against clock_ whenever it is asked for, not by a timer. Preview data goes through
 * the same edit and publish calls as real changes.
 */
#include "LumaroCore/Records/MoveError.h"
#include "LumaroUI/Model/AppModel.h"

#include <cerrno>
#include <filesystem>

namespace lumaro {

namespace {

// Events about files the app moved itself are its own echo for this long.
constexpr Duration kOwnMoveEcho = std::chrono::seconds(30);
// A series number promised to an earlier file holds for this long.
constexpr Duration kReservationLife = std::chrono::seconds(1200);

// Indexed by the numeric value of Tab, so the order must match the enum; at() throws for a value
// beyond the three.
constexpr std::array<std::string_view, 3> kTabNames{"departures", "departed", "routes"};

} // namespace

std::string_view AppModel::rawValue(Tab tab) {
    return kTabNames.at(static_cast<std::size_t>(tab));
}

std::optional<AppModel::Tab> AppModel::tabFromRawValue(std::string_view rawValue) {
    for (const Tab tab : allTabs) {
        if (kTabNames.at(static_cast<std::size_t>(tab)) == rawValue) return tab;
    }
    return std::nullopt;
}

void AppModel::pruneMovedByLumaro() {
    // An entry exactly 30 seconds old is already dropped.
    std::erase_if(movedByLumaro_,
                  [&](const auto& entry) { return clock_.now() - entry.second >= kOwnMoveEcho; });
}

std::map<std::string, std::int64_t> AppModel::liveReservations() const {
    std::map<std::string, std::int64_t> live;
    for (const auto& [key, reservation] : reservations_) {
        // A reservation 1199 seconds old still counts, one of 1200 does not. Expired ones are only
        // left out of the copy; reservations_ keeps them.
        if (clock_.now() - reservation.at < kReservationLife) live.emplace(key, reservation.number);
    }
    return live;
}

PlannerContext AppModel::context(const std::optional<FileFacts>&,
                                 const std::optional<std::string>& front) const {
    return {folders_.home,      installed_, clock_.now(),
            liveReservations(), front,      state_.settings.renameScreenshots};
}

bool AppModel::isPermissionError(const std::error_code& error) {
    // Comparing with std::errc goes through error conditions, so equivalent codes of the system
    // category match too, not just generic ones.
    return error == std::errc::operation_not_permitted || error == std::errc::permission_denied;
}

bool AppModel::isPermissionError(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        // The type behind an exception_ptr can only be told by throwing it again and catching it.
        std::rethrow_exception(error);
    } catch (const std::system_error& e) { // std::filesystem::filesystem_error too
        return isPermissionError(e.code());
    } catch (const MoveError& e) {
        return e.which() == MoveError::Case::notPermitted ||
               (e.errorNumber() != 0 &&
                isPermissionError(std::error_code(e.errorNumber(), std::generic_category())));
    } catch (...) {
        return false;
    }
}

void AppModel::rememberWatchPosition() {
    save();
}

void AppModel::flush() {
    // The queued save has to reach the store first, or the flush would finish without it.
    handOverQueuedSave();
    if (store_) store_->flush();
}

void AppModel::loadPreview(std::vector<Departure> departures, std::vector<std::uint64_t> tags,
                           std::vector<MoveRecord> history, std::vector<Route> routes) {
    editDepartures([&](std::vector<Departure>& all) { all = std::move(departures); });
    setTagIDs(std::move(tags));
    editState([&](LumaroState& state) {
        state.history = std::move(history);
        state.routes = std::move(routes);
        state.welcomed = true;
    });
}

// Fields left empty in the preview leave the model's present values as they are.
void AppModel::loadPreviewState(const PreviewState& preview) {
    if (preview.welcomed) editState([&](LumaroState& state) { state.welcomed = *preview.welcomed; });
    if (preview.inaccessible)
        publish(inaccessible_, *preview.inaccessible, &AppModel::inaccessibleChanged, Animation::none());
    // Set directly rather than said: a preview's notice stays until replaced.
    if (preview.notice) {
        // A pending notice task is stopped first, so it can't act on the notice set here.
        noticeTask_.cancel();
        setNotice(preview.notice, preview.undo);
    }
    if (preview.autoOffer)
        publish(autoOffer_, preview.autoOffer, &AppModel::autoOfferChanged, Animation::none());
    if (preview.failure) {
        const auto it = std::ranges::find_if(
            departures_, [&](const Departure& d) { return d.id() == preview.failure->first; });
        if (it != departures_.end()) {
            editDepartures([&](std::vector<Departure>&) { it->failure = preview.failure->second; });
        }
    }
}

} // namespace lumaro
