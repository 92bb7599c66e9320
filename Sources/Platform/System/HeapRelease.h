#pragma once

#include <cstddef>

// What the process's allocator keeps of memory the program has freed.
namespace lumaro::sys::HeapRelease {

// Large blocks (pictures of menus, tags and windows) get pages of their own that go back to the system
// when freed. Without this the allocator raises that limit each time such a block is freed and keeps the
// next ones in its heap, where they stay after the program lets go of them. Call once, before threads.
void keepLargeBlocksApart();

// Bytes the allocator holds that the program has freed.
[[nodiscard]] std::size_t heldFree();

// Gives the pages of freed memory back to the system. Takes a few milliseconds on a large heap.
void handBack();

} // namespace lumaro::sys::HeapRelease
