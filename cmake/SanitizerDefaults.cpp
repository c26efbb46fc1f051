// Built into every program of the AddressSanitizer builds (cmake/VelmoOptions.cmake): the options the sanitizer
// runtime starts with, which ASAN_OPTIONS can still change, and those a program adds.
//
// intercept_tls_get_addr=0: the runtime of GCC 12 records the thread-local blocks of libraries loaded at run time
// (Qt's plugins, GStreamer's) through its hook on __tls_get_addr, and takes any such block that starts 16 bytes
// into a page for the layout of a C library older than 2.25: it reads the two words before the block as the
// block's place and size. Those are the allocator's own header words, and the leak check at exit then scans a
// range that is not there, bringing its thread-stopping tracer down ("Tracer caught signal 11" at a small address)
// after every test has passed. Without the hook nothing is lost: since glibc 2.25 those blocks come from malloc
// and hang off the thread's block vector, so the leak check reaches what they point to as it reaches any heap
// block. tests/support/planted/TlsAtPageOffset.cpp puts a block at that place and checks the leak check lives.
// A program adds options of its own by defining this (tests/platform/FutureReplyTest.cpp does); where none does,
// the weak reference is null.
extern "C" __attribute__((weak)) const char* velmo_sanitizer_options();

// Called as the runtime starts, before any constructor and before the C library's string functions may be used
// (the runtime watches them): a fixed buffer, filled by hand.
extern "C" const char* __asan_default_options()
{
    static char options[512];
    static const char base[] = "intercept_tls_get_addr=0";
    unsigned long n = 0;
    for (const char* c = base; *c; ++c)
        options[n++] = *c;
    if (velmo_sanitizer_options) {
        const char* more = velmo_sanitizer_options();
        if (*more)
            options[n++] = ':';
        for (; *more && n + 1 < sizeof options; ++more)
            options[n++] = *more;
    }
    options[n] = 0;
    return options;
}
