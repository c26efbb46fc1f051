// Puts a thread's block of a library's thread-local storage 16 bytes into a page, where the sanitizer runtime's
// hook on __tls_get_addr misreads it (cmake/SanitizerDefaults.cpp), then ends normally: the leak check at exit must
// run to its end. Where the block lands depends on what was allocated before it, so each try is a child process
// that allocates one more small block first; the child that gets the place ends through the leak check, the others
// leave without it. Exits 0 when that child ended well, 1 when it did not, 3 when no try got the place.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uintptr_t kPage = 4096;
constexpr std::uintptr_t kMisreadPlace = 16;
constexpr int kNotThere = 10;

int tryPlace(const char* libraryPath, int fillers)
{
    std::vector<void*> blocks;
    for (int i = 0; i < fillers; ++i)
        blocks.push_back(std::malloc(16));
    void* library = ::dlopen(libraryPath, RTLD_NOW);
    if (!library) {
        std::fprintf(stderr, "cannot load %s: %s\n", libraryPath, ::dlerror());
        ::_exit(2);
    }
    using Touch = char* (*)();
    const auto at = reinterpret_cast<std::uintptr_t>(reinterpret_cast<Touch>(::dlsym(library, "velmo_touch_tls"))());
    if (at % kPage != kMisreadPlace)
        ::_exit(kNotThere);
    std::fprintf(stderr, "the thread-local block starts %zu bytes into its page (%d blocks before it)\n",
        std::size_t(at % kPage), fillers);
    for (void* block : blocks)
        std::free(block);
    return 0; // through the exit handlers, the leak check among them
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    for (int fillers = 0; fillers < 600; ++fillers) {
        const pid_t child = ::fork();
        if (child == 0)
            return tryPlace(argv[1], fillers);
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child)
            return 2;
        if (WIFEXITED(status) && WEXITSTATUS(status) == kNotThere)
            continue;
        const bool ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::fprintf(stderr, "%s\n", ended ? "the leak check ran to its end" : "the leak check did not end well");
        return ended ? 0 : 1;
    }
    std::fprintf(stderr, "no try put the block 16 bytes into a page\n");
    return 3;
}
