// Under LeakSanitizer: libdbus, which SDL starts with its video, keeps a buffer of its bus
// connection for the life of the process. Not ours to free, so not reported.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
#endif
