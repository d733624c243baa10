#pragma once

#include <cstdint>
#include <string_view>

// Whether the heap should ask the kernel for transparent huge pages (see
// app/allocator/AllocatorOptions.cpp): the kernel gives them only to memory marked for them (its
// "madvise" mode) and holds at least 1 GB free in blocks of a huge page or more, so that faulting
// them in needs no compaction. Reads /proc and /sys without allocating: it runs before the
// allocator starts.
bool HugePagesForTheHeap();

// The bytes free in blocks of at least `hugeOrder` (a huge page's order, 9 for 2 MB huge pages
// of 4 KB pages), as the kernel's /proc/buddyinfo lists them: per zone, the count of free blocks
// of each order from 0 up. Lines it cannot read count nothing. Does not allocate.
std::int64_t FreeBytesInHugeBlocks(std::string_view buddyinfo, int hugeOrder, std::int64_t pageSize);
