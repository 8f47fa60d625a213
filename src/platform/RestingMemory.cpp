#include "platform/RestingMemory.h"

#include <QPixmapCache>

#include <algorithm>
#include <cstring>
#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace ombrix {

namespace {

struct Pages {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
};

// The read-only pages of ICU's data library: one segment of some 30 MB holding every locale's data, of which
// making a few formatters reads scattered pages (and the kernel maps the pages around each one it reads). Only a
// segment that is neither written nor executed and lies outside the part the loader relocates is taken: its pages
// are the file's own, so the kernel maps them again from the file when they are read again.
int findIcuData(dl_phdr_info* info, std::size_t, void* found) {
    if (!info->dlpi_name || !std::strstr(info->dlpi_name, "libicudata"))
        return 0;
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    Pages relocated;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type == PT_GNU_RELRO) {
            relocated.begin = info->dlpi_addr + header.p_vaddr;
            relocated.end = relocated.begin + header.p_memsz;
        }
    }
    auto* segments = static_cast<std::vector<Pages>*>(found);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD || header.p_flags != PF_R)
            continue;
        const std::uintptr_t start = info->dlpi_addr + header.p_vaddr;
        const std::uintptr_t stop = start + std::min(header.p_filesz, header.p_memsz);
        if (start < relocated.end && relocated.begin < stop)
            continue;
        // Whole pages inside the segment only.
        const Pages inside{(start + page - 1) / page * page, stop / page * page};
        if (inside.begin < inside.end)
            segments->push_back(inside);
    }
    return 1;
}

void dropIcuData() {
    std::vector<Pages> segments;
    dl_iterate_phdr(findIcuData, &segments);
    for (const Pages& pages : segments)
        ::madvise(reinterpret_cast<void*>(pages.begin), pages.end - pages.begin, MADV_DONTNEED);
}

} // namespace

RestingMemory::RestingMemory(QObject* parent) : QObject(parent) {
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettle);
    connect(&m_settle, &QTimer::timeout, this, &RestingMemory::release);
}

void RestingMemory::afterWork() { m_settle.start(); }

void RestingMemory::release() {
    dropIcuData();
    // Among them the pictures of the popover's shadowed and pressed widgets, which are drawn anew when it shows.
    QPixmapCache::clear();
#ifdef __GLIBC__
    // Free pages in the middle of the heap too, not only at its top.
    malloc_trim(0);
#endif
}

} // namespace ombrix
