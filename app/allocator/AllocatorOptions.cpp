// Options of the memory allocator the programs are linked with (jemalloc). Opening a large
// application creates millions of small records and XML nodes at once: transparent huge pages
// for that memory take most of the page-fault cost off the open. jemalloc reads this at start-up;
// MALLOC_CONF in the environment still overrides it.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "thp:always,metadata_thp:auto";
}
