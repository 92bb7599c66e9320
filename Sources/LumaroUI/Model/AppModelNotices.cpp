/*
 * Publishes the model's passing messages: notices, alerts, word of a learned route and the offer
 * to make a route automatic. Each is a member replaced through publish along with its change
 * signal. Notices and learned messages are cleared by a timer held in a ScheduledTask, while
 * alerts and the offer have no timer here.
 */
#include "LumaroUI/Model/AppModel.h"

namespace lumaro {

namespace {

constexpr Duration kNoticeLifetime = std::chrono::seconds(5);
constexpr Duration kNoticeWithUndoLifetime = std::chrono::seconds(9);
constexpr Duration kLearnedLifetime = std::chrono::seconds(4);
constexpr Animation kAppear = Animation::spring(0.36, 0.8);
constexpr Animation kLeave = Animation::easeOut(0.3);

} // namespace

void AppModel::setNotice(std::optional<std::string> text, std::optional<UndoTarget> undo) {
    publish(notice_, std::move(text), &AppModel::noticeChanged, Animation::none());
    publish(noticeUndo_, undo, &AppModel::noticeUndoChanged, Animation::none());
}

void AppModel::say(std::string text, std::optional<UndoTarget> undo) {
    const Duration lifetime = undo ? kNoticeWithUndoLifetime : kNoticeLifetime;
    setNotice(std::move(text), undo);
    // Replacing the handle cancels the previous notice's timer: a notice is never cut short by an
    // older one's.
    noticeTask_ = ScheduledTask(scheduler_, scheduler_.after(lifetime, [this] {
        // The timer has already fired, so the handle gives it up before the notice is cleared.
        noticeTask_.release();
        setNotice(std::nullopt, std::nullopt);
    }));
}

void AppModel::alert(Alert alert) {
    // The same problem said twice (a second look at the same file) stays one alert.
    if (std::ranges::find(alerts_, alert) != alerts_.end()) return;
    std::vector<Alert> all = alerts_;
    all.push_back(alert);
    publish(alerts_, std::move(all), &AppModel::alertsChanged, kAppear);
    Q_EMIT alerted(alert);
}

void AppModel::dismissAlerts() {
    if (alerts_.empty()) return;
    publish(alerts_, std::vector<Alert>(), &AppModel::alertsChanged, kLeave);
}

void AppModel::announceLearned(std::string text) {
    publish(learned_, std::optional(std::move(text)), &AppModel::learnedChanged, kAppear);
    learnedTask_ = ScheduledTask(scheduler_, scheduler_.after(kLearnedLifetime, [this] {
        learnedTask_.release();
        publish(learned_, std::optional<std::string>(), &AppModel::learnedChanged, kLeave);
    }));
}

void AppModel::offerAutoIfReady(const Uuid& id) {
    const Route* r = route(id);
    // An id stays in offeredAuto_ once offered, so a dismissed offer does not return with the next
    // confirmed move.
    if (!r || !r->readyForAuto() || offeredAuto_.contains(id)) return;
    offeredAuto_.insert(id);
    publish(autoOffer_, std::optional(id), &AppModel::autoOfferChanged, kAppear);
}

void AppModel::confirm(const std::optional<Uuid>& id) {
    // Ends here for no id as well as for a removed route, which is why the search below is
    // dereferenced unchecked.
    if (!route(id)) return;
    editState([&](LumaroState& s) {
        const auto r = std::ranges::find_if(s.routes, [&](const Route& x) { return x.id == *id; });
        r->uses += 1;
        r->lastUsedAt = clock_.now();
    });
    // Asked after the edit, so readiness is judged with this use counted.
    offerAutoIfReady(*id);
}

void AppModel::acceptAutoOffer() {
    // Copied before the offer is cleared, as the mode change still needs the id.
    const std::optional<Uuid> offered = autoOffer_;
    publish(autoOffer_, std::optional<Uuid>(), &AppModel::autoOfferChanged, kLeave);
    if (offered) setMode(*offered, RouteMode::automatic);
}

void AppModel::withdrawAutoOffer(const Uuid& id) {
    // An offer for another route stays, and with no offer the comparison is false.
    if (autoOffer_ == id) publish(autoOffer_, std::optional<Uuid>(), &AppModel::autoOfferChanged, kLeave);
}

void AppModel::dismissAutoOffer() {
    publish(autoOffer_, std::optional<Uuid>(), &AppModel::autoOfferChanged, kLeave);
}

} // namespace lumaro
