// The main of every test program: the suite's own surroundings (TestEnvironment), then a QApplication
// (offscreen, or on the test X server for the X11 programs) so that event loops, timers and images
// work as they do in the program. When the tests are over and the application has gone, no thread of the
// program's own may be left running (ThreadsLeft); VELMO_TEST_DEADLINE (seconds) ends a program that hangs, naming
// its threads.
#include "platform/ProcessThreads.h"
#include "support/TestEnvironment.h"
#include "support/ThreadsLeft.h"

#include <QApplication>
#include <QThreadPool>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string_view>

#if defined(__SANITIZE_THREAD__)
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <dlfcn.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// QProcess starts a child with clone(CLONE_VM | CLONE_VFORK): until it execs, the child runs in this
// address space, and ThreadSanitizer's bookkeeping of the child's close(), dup2() and signal() lands in
// the parent's thread state. Every report after the first started process is then noise (a lock held
// around a queue shows as not held). ThreadSanitizer turns vfork() into fork() for this reason; this
// does the same for the clone() that Qt calls, giving the pidfd that CLONE_PIDFD asks for.
extern "C" int clone(int (*entry)(void*), void* stack, int flags, void* arg, ...) noexcept
{
    va_list rest;
    va_start(rest, arg);
    pid_t* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    pid_t* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    constexpr int vforkLike = CLONE_VM | CLONE_VFORK;
    if ((flags & vforkLike) != vforkLike || (flags & ~(vforkLike | CLONE_PIDFD | CSIGNAL)) != 0
        || (flags & CSIGNAL) != SIGCHLD) {
        using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
        static const auto real = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
        return real(entry, stack, flags, arg, parentTid, tls, childTid);
    }
    const pid_t pid = fork();
    if (pid == 0)
        _exit(entry(arg));
    if (pid < 0 || !(flags & CLONE_PIDFD))
        return pid;
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        const int error = errno;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        errno = error;
        return -1;
    }
    *reinterpret_cast<int*>(parentTid) = pidfd;
    return pid;
}
#endif

namespace {

// A program whose tests need no X server (its name does not end in "_x11_tests": cmake/VelmoTargets.cmake) runs on
// the offscreen platform unless told otherwise, also when started by hand on a desktop: its windows, pointer and
// keyboard are its own, as under ctest, and never the developer's screen's (where a pointer moved off the screen
// stops at its edge).
void pinPlatform(const char* program)
{
    const bool needsX = std::string_view(program ? program : "").ends_with("_x11_tests");
    if (!needsX && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace

int main(int argc, char** argv)
{
    // First, so that it runs after the exit handlers of everything built below.
    velmo::ProcessThreads::awaitEndsAtExit();
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest's discovery) needs no bus.
    const bool listing = GTEST_FLAG_GET(list_tests);
    const velmo::test::TestEnvironment environment(!listing);
    pinPlatform(argv[0]);
    if (const char* deadline = std::getenv("VELMO_TEST_DEADLINE"); deadline && !listing)
        velmo::test::ThreadsLeft::armDeadline(unsigned(std::strtoul(deadline, nullptr, 10)));
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
        // What the tests handed to the pools or left for the event loop ends with the application.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (!listing) {
        if (!velmo::test::ThreadsLeft::noneAfter(3.0)) {
            // Returning would run the static destructors and the leak check beside those threads.
            std::fflush(nullptr);
            std::_Exit(1);
        }
    }
    return result;
}
