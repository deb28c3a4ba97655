// Fresh memory's pages put in by the kernel before they are written.
#include "put_in_pages.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

// Rounds the range inward to whole pages and asks the kernel to populate them, a process-wide flag
// ending further attempts once an error other than ENOMEM or EAGAIN comes back.
void PutInPages(void* data, std::size_t size) noexcept
{
#ifdef MADV_POPULATE_WRITE
    static std::atomic<bool> refused{false};
    if (refused.load(std::memory_order_relaxed))
        return;
    static const std::uintptr_t page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, data 5000 and size 10000 give from 8192 and to 12288: one page.
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(page - 1);
    if (to > from && ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) != 0
        && errno != ENOMEM && errno != EAGAIN)
        refused.store(true, std::memory_order_relaxed);
#else
    (void)data;
    (void)size;
#endif
}
