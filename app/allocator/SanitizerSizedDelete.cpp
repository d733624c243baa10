// Sized deallocation in the sanitizer build (which has no jemalloc). QtWebEngine's own code
// deletes one of its objects with the wrong size (an 88-byte object of its web contents as 24
// bytes, when a web tab closes): AddressSanitizer's new-delete-type-mismatch check stops any
// program that hosts a web page. The check stays on for everything else: a sized delete coming
// from QtWebEngine's code is passed on without its size, every other one goes to the sanitizer
// with the size it names.

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// The code of the library that names wrong sizes, once the process has loaded it.
std::atomic<std::uintptr_t> g_codeBegin{0};
std::atomic<std::uintptr_t> g_codeEnd{0};

int FindWebEngineCode(dl_phdr_info* info, std::size_t, void*)
{
    if (!info->dlpi_name || !std::strstr(info->dlpi_name, "libQt6WebEngineCore.so")) return 0;
    std::uintptr_t begin = 0, end = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
        const std::uintptr_t b = info->dlpi_addr + segment.p_vaddr;
        const std::uintptr_t e = b + segment.p_memsz;
        if (!begin || b < begin) begin = b;
        if (e > end) end = e;
    }
    g_codeBegin.store(begin, std::memory_order_relaxed);
    g_codeEnd.store(end, std::memory_order_relaxed);
    return 1;
}

// The libraries a program links are loaded before its own constructors run.
__attribute__((constructor)) void LocateWebEngineCode() { dl_iterate_phdr(FindWebEngineCode, nullptr); }

bool FromWebEngine(const void* caller)
{
    const auto address = reinterpret_cast<std::uintptr_t>(caller);
    return address >= g_codeBegin.load(std::memory_order_relaxed)
        && address < g_codeEnd.load(std::memory_order_relaxed);
}

// The sanitizer's own definition of a sized delete, which this file's definitions hide; null
// when there is none to find.
template <class Function> Function Next(std::atomic<void*>& cache, const char* name)
{
    void* f = cache.load(std::memory_order_acquire);
    if (!f) {
        f = dlsym(RTLD_NEXT, name);
        cache.store(f, std::memory_order_release);
    }
    return reinterpret_cast<Function>(f);
}

std::atomic<void*> g_delete{nullptr};
std::atomic<void*> g_deleteArray{nullptr};
std::atomic<void*> g_deleteAligned{nullptr};
std::atomic<void*> g_deleteArrayAligned{nullptr};

} // namespace

// The unsized forms stay the sanitizer's.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsized-deallocation"
void operator delete(void* p, std::size_t size) noexcept
{
    const auto next = Next<void (*)(void*, std::size_t)>(g_delete, "_ZdlPvm");
    if (!next || FromWebEngine(__builtin_return_address(0))) return ::operator delete(p);
    next(p, size);
}

void operator delete[](void* p, std::size_t size) noexcept
{
    const auto next = Next<void (*)(void*, std::size_t)>(g_deleteArray, "_ZdaPvm");
    if (!next || FromWebEngine(__builtin_return_address(0))) return ::operator delete[](p);
    next(p, size);
}

void operator delete(void* p, std::size_t size, std::align_val_t alignment) noexcept
{
    const auto next = Next<void (*)(void*, std::size_t, std::align_val_t)>(g_deleteAligned, "_ZdlPvmSt11align_val_t");
    if (!next || FromWebEngine(__builtin_return_address(0))) return ::operator delete(p, alignment);
    next(p, size, alignment);
}

void operator delete[](void* p, std::size_t size, std::align_val_t alignment) noexcept
{
    const auto next =
        Next<void (*)(void*, std::size_t, std::align_val_t)>(g_deleteArrayAligned, "_ZdaPvmSt11align_val_t");
    if (!next || FromWebEngine(__builtin_return_address(0))) return ::operator delete[](p, alignment);
    next(p, size, alignment);
}

#pragma GCC diagnostic pop
