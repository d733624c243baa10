#pragma once

// Hands memory the program has freed back to the system: after a large model is freed the
// allocator would otherwise keep its pages for a while, and the window's resident memory would
// stay that of two applications. Works with jemalloc when the program is linked with it, else
// with the C library's allocator.
void ReleaseFreedMemory();
