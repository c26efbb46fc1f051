#include "platform/ProcessThreads.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace velmo {

namespace {

    bool startsWith(const char* text, const char* prefix)
    {
        return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
    }

    void exitWait() { ProcessThreads::awaitEnded(std::chrono::seconds(2)); }

} // namespace

bool ProcessThreads::forEach(void (*visit)(const Thread& thread, void* context), void* context)
{
    const int folder = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    alignas(8) char entries[4096];
    for (;;) {
        const long length = ::syscall(SYS_getdents64, folder, entries, sizeof entries);
        if (length <= 0)
            break;
        for (long at = 0; at < length;) {
            // A linux_dirent64: inode (8 bytes), offset (8), record length (2), type (1), then the name.
            unsigned short recordLength = 0;
            std::memcpy(&recordLength, entries + at + 16, sizeof recordLength);
            const char* entryName = entries + at + 19;
            at += recordLength;
            if (entryName[0] < '0' || entryName[0] > '9')
                continue;
            Thread thread;
            for (const char* c = entryName; *c >= '0' && *c <= '9'; ++c)
                thread.id = thread.id * 10 + (*c - '0');
            char path[48] = "/proc/self/task/";
            std::strncat(path, entryName, 16);
            std::strncat(path, "/comm", 6);
            const int comm = ::open(path, O_RDONLY | O_CLOEXEC);
            if (comm < 0)
                continue; // it has ended meanwhile
            const ssize_t n = ::read(comm, thread.name, sizeof thread.name - 1);
            ::close(comm);
            if (n <= 0)
                continue;
            thread.name[n] = 0;
            if (char* newline = std::strchr(thread.name, '\n'))
                *newline = 0;
            visit(thread, context);
        }
    }
    ::close(folder);
    return true;
}

bool ProcessThreads::isOwn(const char* name)
{
    return startsWith(name, "velmo-") || std::strcmp(name, "QThread") == 0 || std::strcmp(name, "Thread (pooled)") == 0;
}

bool ProcessThreads::isQts(const char* name)
{
    return (name[0] == 'Q' && name[1] >= 'A' && name[1] <= 'Z') || std::strcmp(name, "Thread (pooled)") == 0;
}

bool ProcessThreads::awaitEnded(std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        int left = 0;
        forEach(
            [](const Thread& thread, void* context) {
                if (thread.id != ::gettid() && (isOwn(thread.name) || isQts(thread.name)))
                    ++*static_cast<int*>(context);
            },
            &left);
        if (left == 0)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void ProcessThreads::awaitEndsAtExit()
{
    static const bool registered = std::atexit(exitWait) == 0;
    (void)registered;
}

} // namespace velmo
