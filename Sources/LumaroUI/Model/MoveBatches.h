#pragma once

#include "LumaroCore/Common/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace lumaro {

// The bulk commands still running (Move All, the selection's Board and Archive): the files each one
// listed and which of them have come to an end (moved, failed, asking, held, gone), so that the batch
// is reported once, when its last file ends, whatever order the copies finish in. Main thread only.
class MoveBatches final {
public:
    void open(const Uuid& batch, std::vector<std::uint64_t> files);
    [[nodiscard]] bool running(const Uuid& batch) const { return batches_.contains(batch); }
    [[nodiscard]] std::size_t count() const { return batches_.size(); }
    // The file's move came to an end; nothing when the batch is not running.
    void ended(const std::optional<Uuid>& batch, std::uint64_t file);
    // A cancelled file leaves its batch: the report does not count it.
    void withdraw(const std::optional<Uuid>& batch, std::uint64_t file);
    // Once every file still listed has ended, the batch closes and answers those files for its report.
    // A batch whose files were all withdrawn closes with nothing to report.
    [[nodiscard]] std::optional<std::vector<std::uint64_t>> close(const std::optional<Uuid>& batch);

private:
    struct Batch {
        std::vector<std::uint64_t> files; // as listed, less the withdrawn ones
        std::set<std::uint64_t> ended;
    };
    std::map<Uuid, Batch> batches_;
};

} // namespace lumaro
