#include "foundation/HugePages.h"

#include <cstddef>
#include <new>

// Options of the memory allocator the programs are linked with (jemalloc). Opening a large
// application creates millions of small records and XML nodes at once, and touches every page of
// them for the first time: about 33,000 page faults for 300 sequences of 60,000 leaves. On the
// virtual machines the programs are measured on, a fault costs tens of microseconds, most of it
// counted as the program's own processor time, and more when several reading threads fault at
// once. With transparent huge pages the heap takes a fault per 2 MB: measured alternately, about
// 2,000 faults instead of 33,000, a quarter less processor time on one thread and half on four,
// for a peak 5 to 7 % higher. The allocator asks for them only when the kernel has 1 GB free in
// huge blocks as the program starts (HugePagesForTheHeap, decided before the allocator reads its
// options): asked for when the machine's free memory is fragmented, each huge page fault compacts
// memory on the spot (the kernel's usual "defrag=madvise"), and then the open and the first views
// took two to four times as long, most of it in the kernel. One arena serves every thread:
// the thread caches keep the reading threads from waiting on each other, and what one phase of
// the open frees (the parsed documents, on the reading threads) is reused by the next (the
// merge and the lifecycle index, on others) instead of lying in an arena of its own. Measured
// on a large application against four arenas: a peak a tenth lower, a tenth less processor
// time, and fewer huge pages held by an idle window. The thread caches are made deeper than
// jemalloc's default (up to 2,000 small objects of a size, eight times a slab): a reading thread
// allocates and frees nodes and texts in bursts of thousands, and with the default depth it went
// to the shared arena, and waited on its lock, for most of them. Measured on the same
// application: a sixth less user time, the same peak. jemalloc reads this at its first
// allocation; MALLOC_CONF in the environment still overrides it.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "metadata_thp:auto,narenas:1,tcache_nslots_small_max:2000,lg_tcache_nslots_mul:3";
}

namespace {

void chooseAllocatorOptions(int, char**, char**)
{
    if (HugePagesForTheHeap())
        malloc_conf = "thp:always,metadata_thp:auto,narenas:1,tcache_nslots_small_max:2000,lg_tcache_nslots_mul:3";
}

// A program's pre-initialisers run before those of every library it loads, so before anything
// allocates.
using PreInitialiser = void (*)(int, char**, char**);
[[gnu::section(".preinit_array"), gnu::used]] PreInitialiser g_chooseAllocatorOptions = chooseAllocatorOptions;

} // namespace

// Sized deallocation ignores the size it is told. jemalloc frees a block into the size class the
// size names, without looking; a library that names the wrong size (QtWebEngine deletes an
// 88-byte object of its web contents as 24 bytes when a web tab closes) then corrupts the heap,
// and the program fails later somewhere else. jemalloc finds the size of a block itself when it
// is not told. These replace jemalloc's and the C++ library's definitions for every library of
// the process; the unsized forms stay jemalloc's.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsized-deallocation"
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete[](p); }
void operator delete(void* p, std::size_t, std::align_val_t alignment) noexcept { ::operator delete(p, alignment); }
void operator delete[](void* p, std::size_t, std::align_val_t alignment) noexcept { ::operator delete[](p, alignment); }

#pragma GCC diagnostic pop
