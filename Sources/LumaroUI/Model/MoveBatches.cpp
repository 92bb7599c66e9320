#include "LumaroUI/Model/MoveBatches.h"

#include <algorithm>

namespace lumaro {

void MoveBatches::open(const Uuid& batch, std::vector<std::uint64_t> files) {
    batches_[batch] = Batch{std::move(files), {}};
}

void MoveBatches::ended(const std::optional<Uuid>& batch, std::uint64_t file) {
    if (!batch) return;
    if (const auto it = batches_.find(*batch); it != batches_.end()) it->second.ended.insert(file);
}

void MoveBatches::withdraw(const std::optional<Uuid>& batch, std::uint64_t file) {
    if (!batch) return;
    const auto it = batches_.find(*batch);
    if (it == batches_.end()) return;
    if (const auto listed = std::ranges::find(it->second.files, file); listed != it->second.files.end())
        it->second.files.erase(listed);
}

std::optional<std::vector<std::uint64_t>> MoveBatches::close(const std::optional<Uuid>& batch) {
    if (!batch) return std::nullopt;
    const auto it = batches_.find(*batch);
    if (it == batches_.end()) return std::nullopt;
    // Decided by which files have come to an end, not by how they look now: a failure left from an
    // earlier attempt or a file undone meanwhile would otherwise report too early or never.
    const Batch& b = it->second;
    if (!std::ranges::all_of(b.files, [&](std::uint64_t id) { return b.ended.contains(id); }))
        return std::nullopt;
    std::optional<std::vector<std::uint64_t>> files;
    if (!b.files.empty()) files = b.files;
    batches_.erase(it);
    return files;
}

} // namespace lumaro
