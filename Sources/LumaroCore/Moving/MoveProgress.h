#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

namespace lumaro {

// How far one copy to another drive has got, and whether the user asked it to stop. Written by the
// copying thread, read and cancelled from the main thread.
class MoveProgress final {
public:
    MoveProgress() = default;
    MoveProgress(const MoveProgress&) = delete;
    MoveProgress& operator=(const MoveProgress&) = delete;

    [[nodiscard]] std::int64_t copied() const;
    [[nodiscard]] std::int64_t total() const;
    [[nodiscard]] bool isCancelled() const;
    // Copied over total, at most 1; nothing until the total is known.
    [[nodiscard]] std::optional<double> fraction() const;
    // The copy stops at its next report.
    void cancel();

    // The mover's side. The data transfer starts: total is the source's size, nothing copied yet.
    void start(std::int64_t total);
    void setCopied(std::int64_t copied);
    // The data transfer succeeded.
    void finish();

    // What the copy routine calls after each chunk with the bytes copied so far: false means stop,
    // because the user cancelled. Without a progress the copy always goes on.
    [[nodiscard]] static bool copyStatus(MoveProgress* progress, std::int64_t copiedSoFar);

private:
    mutable std::mutex lock_;
    std::int64_t copied_ = 0;
    std::int64_t total_ = 0;
    bool cancelled_ = false;
};

} // namespace lumaro
