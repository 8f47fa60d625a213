#include "support/HeapBytes.h"

// g++ defines __SANITIZE_ADDRESS__; clang tells of the sanitizer only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define OMBRIX_HEAP_FROM_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OMBRIX_HEAP_FROM_SANITIZER 1
#endif
#endif

#ifdef OMBRIX_HEAP_FROM_SANITIZER
// From the sanitizer's runtime (g++ ships no header that declares it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace ombrix::test {

qint64 liveHeapBytes() {
#ifdef OMBRIX_HEAP_FROM_SANITIZER
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = ::mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
}

} // namespace ombrix::test
