#include "platform/memory.h"

#include <malloc.h>

void KeepFreedMemoryForReuse() {
    // Setting any of these also stops glibc from moving the thresholds by itself.
    // Only a heap top this large is given back.
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    // Each growth of the heap takes this much more, so that a frame's allocations need no
    // further system call.
    mallopt(M_TOP_PAD, 16 << 20);
    // Blocks up to glibc's largest threshold come from the heap, where they are reused; larger
    // ones (a big picture, a huge screen) are still mapped on their own.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
}
