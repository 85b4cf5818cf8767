// heap.cpp - the C heap's policy for the program's allocator: freed memory is kept for reuse.
#include "platform/platform.h"

#include <malloc.h>

namespace plat {

void keepFreedHeapMemory() {
    // Loading a level or a model frees the previous one's blocks and allocates as many again.
    // By default the C library hands large blocks back to the system (a block of 128 KB or more
    // is its own mapping, and free space above 128 KB at the heap's top is trimmed), so every
    // load faults in its pages anew, which costs more than the load's own work. Blocks below
    // 32 MB come from the heap, and up to 128 MB of free space stays there for the next load.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
}

} // namespace plat
