#include "foundation/MemoryRelease.h"

#include <dlfcn.h>
#include <malloc.h>

#include <cstddef>

void ReleaseFreedMemory()
{
    // jemalloc, when linked in, answers "mallctl"; 4096 addresses every arena at once.
    using Mallctl = int (*)(const char*, void*, std::size_t*, void*, std::size_t);
    static const auto mallctl = reinterpret_cast<Mallctl>(dlsym(RTLD_DEFAULT, "mallctl"));
    if (mallctl) {
        mallctl("arena.4096.purge", nullptr, nullptr, nullptr, 0);
        return;
    }
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
