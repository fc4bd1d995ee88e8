// Leaks inside system libraries that the tests cannot free: fontconfig keeps its caches for the
// life of the process. Built into the test program, so they apply however it is started.
extern "C" const char* __lsan_default_suppressions();  // NOLINT: the sanitizer's hook

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
