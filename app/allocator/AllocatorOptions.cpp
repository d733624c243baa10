// Options of the memory allocator the programs are linked with (jemalloc). Opening a large
// application creates millions of small records and XML nodes at once: transparent huge pages
// for that memory take most of the page-fault cost off the open. Four arenas serve the reading
// threads as well as more would, and keep the huge pages an idle window holds few (about 17 MB
// more than without them, against 50 MB with an arena per core). jemalloc reads this at start-up;
// MALLOC_CONF in the environment still overrides it.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "thp:always,metadata_thp:auto,narenas:4";
}
