#include "Platform/System/HeapRelease.h"

#include <malloc.h>

namespace lumaro::sys::HeapRelease {

void keepLargeBlocksApart() {
    // The allocator's own starting value; setting it at all turns off the rising limit.
    (void)::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

std::size_t heldFree() {
    const struct mallinfo2 info = ::mallinfo2();
    return info.fordblks + info.fsmblks;
}

void handBack() {
    (void)::malloc_trim(0);
}

} // namespace lumaro::sys::HeapRelease
