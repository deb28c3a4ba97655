// Fresh memory's pages put in by the kernel before they are written.
#pragma once

#include <cstddef>

// Has the kernel put in the pages that lie whole in [data, data + size) in one call, rather
// than a fault a page at a time as they are first written. Best effort: where the kernel has
// no such call (or refuses it), it is not asked again, and the writes fault the pages in as
// before. Memory it cannot spare just now is no refusal.
void PutInPages(void* data, std::size_t size) noexcept;
