#pragma once

#include "LumaroCore/Moving/Mover.h"

#include <memory>

namespace lumaro::Mover {

// Destination folders held open across a batch of moves: each is opened by its first move and taken
// again by the next only while its path still leads to that very folder. The sources' folders are held
// too, to look at each file by its name; a move that fails while one of them no longer is where its
// path leads is made again by the path. One thread at a time.
// The history entries of its renames reach their journal with its next write, at the latest when the
// batch ends.
class Batch {
public:
    Batch();
    // Writes what its moves left in their journals' memory.
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    struct Held;
    [[nodiscard]] Held& held() { return *held_; }

private:
    std::unique_ptr<Held> held_;
};

// `move`, with the destination folder taken from `batch` where it holds it.
[[nodiscard]] Placed move(const Request& request, const Context& context, Batch& batch);

} // namespace lumaro::Mover
