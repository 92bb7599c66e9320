/*
 * Keeps the ordered tag list and its membership set in step, and passes each change on with the
 * animation it should play, or none for an append.
 */
#include "LumaroUI/Model/AppModel.h"

#include <algorithm>

namespace lumaro {

namespace {

constexpr Animation kExpiry = Animation::easeIn(0.45);
constexpr Animation kDismissal = Animation::easeOut(0.3);

std::vector<std::uint64_t> without(std::vector<std::uint64_t> ids, std::uint64_t id) {
    std::erase(ids, id);
    return ids;
}

} // namespace

void AppModel::removeTag(std::uint64_t id, Animation animation) {
    if (!tagged_.contains(id)) return;
    setTagIDs(without(tagIDs_, id), animation);
}

void AppModel::appendTag(std::uint64_t id) {
    // The insert both tests and registers the id, so a duplicate neither lengthens the list nor
    // emits a signal.
    if (!tagged_.insert(id).second) return;
    tagIDs_.push_back(id);
    Q_EMIT tagIDsChanged(Animation::none());
}

void AppModel::showTag(std::uint64_t id) {
    if (departure(id)) appendTag(id);
}

void AppModel::expireTag(std::uint64_t id) {
    setTagIDs(without(tagIDs_, id), kExpiry);
}

void AppModel::dismissTag(std::uint64_t id) {
    setTagIDs(without(tagIDs_, id), kDismissal);
}

} // namespace lumaro
