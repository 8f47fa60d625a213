#pragma once

#include <QtGlobal>

namespace ombrix::test {

// The bytes this process's allocations hold right now, freed ones not counted, as its allocator counts them: a buffer
// that grows shows in it however it was allocated. Under AddressSanitizer, whose allocator takes every allocation, the
// sanitizer's own figure (resident memory would also count the freed blocks it keeps back in quarantine, and glibc's
// figures see none of its allocations); else glibc's, the heap's blocks in use and the blocks mapped apart, as every
// block past the mapping threshold (128 KiB at first) is.
qint64 liveHeapBytes();

} // namespace ombrix::test
