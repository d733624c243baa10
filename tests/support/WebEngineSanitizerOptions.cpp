// Linked only into the test binaries that host the web engine. The web engine's own code frees
// some of its objects with a size other than the one they were made with (its allocator shim);
// that is not ours to mend, and in the sanitizer build it would abort such a binary before any of
// our checks run. Our own code is checked for it in every other binary.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
