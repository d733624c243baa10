// Sized deletes in a program that hosts the web engine. QtWebEngine deletes one of its objects
// with the wrong size when a page goes: with jemalloc the program must not believe the size; in
// the sanitizer build the check stays on for every delete but QtWebEngine's own.

#include <gtest/gtest.h>

#include <cstddef>
#include <new>

namespace {

// Kept out of the optimiser's sight, so that the allocations are made as written.
void* volatile g_sink = nullptr;

} // namespace

#if defined(__SANITIZE_ADDRESS__)

TEST(SizedDelete, AWrongSizeFromOurCodeIsStillReported)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            g_sink = ::operator new(88);
            ::operator delete(g_sink, 24);
        },
        "new-delete-type-mismatch");
}

#else

TEST(SizedDelete, AWrongSizeDoesNotPutABlockAmongSmallerOnes)
{
    // The allocator hands out the block freed last of a size first: a block freed under a size
    // smaller than its own would come back for that smaller size, and two objects would share it.
    g_sink = ::operator new(88);
    void* const block = g_sink;
    ::operator delete(block, 24);
    g_sink = ::operator new(24);
    EXPECT_NE(g_sink, block) << "a 24-byte object got the 88-byte block";
    ::operator delete(g_sink, 24);
}

#endif
