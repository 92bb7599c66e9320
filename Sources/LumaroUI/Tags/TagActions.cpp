#include "LumaroUI/Tags/TagActions.h"

namespace lumaro::TagActions {

namespace {

// PENDING: operations the model does not have yet are skipped.
template <typename M>
void moveIf(M& model, std::uint64_t id, bool archiving) {
    if constexpr (requires { model.move(id, std::nullopt, false, archiving, std::nullopt, false); })
        model.move(id, std::nullopt, false, archiving, std::nullopt, false);
}
template <typename M>
void keepBothIf(M& model, std::uint64_t id) {
    if constexpr (requires { model.keepBoth(id); }) model.keepBoth(id);
}
template <typename M>
void chooseIf(M& model, std::uint64_t id) {
    if constexpr (requires { model.choose(id); }) model.choose(id);
}
template <typename M>
void holdIf(M& model, std::uint64_t id) {
    if constexpr (requires { model.hold(id); }) model.hold(id);
}
template <typename M>
void unholdIf(M& model, std::uint64_t id) {
    if constexpr (requires { model.unhold(id); }) model.unhold(id);
}
template <typename M>
void cancelIf(M& model, std::uint64_t id) {
    if constexpr (requires { model.cancelMove(id); }) model.cancelMove(id);
}
template <typename M>
void undoIf(M& model, const Uuid& record) {
    if constexpr (requires { model.undoRecord(record); }) model.undoRecord(record);
}

template <typename M>
void acceptIf(M& model) {
    if constexpr (requires { model.acceptAutoOffer(); }) model.acceptAutoOffer();
}
template <typename M>
void dismissIf(M& model) {
    if constexpr (requires { model.dismissAutoOffer(); }) model.dismissAutoOffer();
}
template <typename M>
std::string gateIf(const Target& target) {
    if constexpr (requires { M::gateLabel(target); }) return M::gateLabel(target);
    return {};
}

} // namespace

void acceptAutoOffer(AppModel& model) {
    acceptIf(model);
}
void dismissAutoOffer(AppModel& model) {
    dismissIf(model);
}
std::string gateLabel(const Target& target) {
    return gateIf<AppModel>(target);
}

void move(AppModel& model, std::uint64_t id, bool archiving) {
    moveIf(model, id, archiving);
}
void keepBoth(AppModel& model, std::uint64_t id) {
    keepBothIf(model, id);
}
void choose(AppModel& model, std::uint64_t id) {
    chooseIf(model, id);
}
void hold(AppModel& model, std::uint64_t id) {
    holdIf(model, id);
}
void unhold(AppModel& model, std::uint64_t id) {
    unholdIf(model, id);
}
void cancel(AppModel& model, std::uint64_t id) {
    cancelIf(model, id);
}
void undo(AppModel& model, const Uuid& record) {
    undoIf(model, record);
}

void primary(AppModel& model, const Departure& departure) {
    if (departure.status != Departure::Status::boarding) return;
    if (departure.clash) {
        keepBoth(model, departure.id());
    } else if (departure.isUnsorted()) {
        choose(model, departure.id());
    } else {
        move(model, departure.id(), false);
    }
}

void undoFromTag(AppModel& model, const Departure& departure) {
    if (!departure.recordID) return;
    undo(model, *departure.recordID);
    model.dismissTag(departure.id());
}

} // namespace lumaro::TagActions
