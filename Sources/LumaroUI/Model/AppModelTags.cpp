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
    if (std::ranges::find(tagIDs_, id) == tagIDs_.end()) return;
    setTagIDs(without(tagIDs_, id), animation);
}

void AppModel::showTag(std::uint64_t id) {
    if (!departure(id) || std::ranges::find(tagIDs_, id) != tagIDs_.end()) return;
    std::vector<std::uint64_t> ids = tagIDs_;
    ids.push_back(id);
    setTagIDs(std::move(ids));
}

void AppModel::expireTag(std::uint64_t id) {
    setTagIDs(without(tagIDs_, id), kExpiry);
}

void AppModel::dismissTag(std::uint64_t id) {
    setTagIDs(without(tagIDs_, id), kDismissal);
}

} // namespace lumaro
