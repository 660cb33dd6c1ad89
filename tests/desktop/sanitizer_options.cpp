// The OpenGL driver (Mesa, loaded at run time by EGL) keeps a few allocations to
// the end of the process and is unloaded before the leak report, so they cannot
// be suppressed by name: leak checking is off in this test program only. The
// address and undefined-behaviour checks stay on.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif
