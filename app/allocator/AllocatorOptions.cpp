#include <cstddef>
#include <new>

// Options of the memory allocator the programs are linked with (jemalloc). Opening a large
// application creates millions of small records and XML nodes at once. The allocator does not
// ask for transparent huge pages itself (the kernel's own policy holds): asked for, each huge
// page fault compacts memory on the spot when the machine's free memory is fragmented (the
// kernel's usual "defrag=madvise"), and then the open and the first views took two to four times
// as long, most of it in the kernel, than with the kernel's policy; on an unfragmented machine
// asking gained a little. One arena serves every thread:
// the thread caches keep the reading threads from waiting on each other, and what one phase of
// the open frees (the parsed documents, on the reading threads) is reused by the next (the
// merge and the lifecycle index, on others) instead of lying in an arena of its own. Measured
// on a large application against four arenas: a peak a tenth lower, a tenth less processor
// time, and fewer huge pages held by an idle window. The thread caches are made deeper than
// jemalloc's default (up to 2,000 small objects of a size, eight times a slab): a reading thread
// allocates and frees nodes and texts in bursts of thousands, and with the default depth it went
// to the shared arena, and waited on its lock, for most of them. Measured on the same
// application: a sixth less user time, the same peak. jemalloc reads this at start-up;
// MALLOC_CONF in the environment still overrides it.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "metadata_thp:auto,narenas:1,tcache_nslots_small_max:2000,lg_tcache_nslots_mul:3";
}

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
