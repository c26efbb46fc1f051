/*
 * Looks for threads of the program's own that outlive the tests, and ends a program that runs too
 * long. noneAfter polls ofOurOwn until its list is empty or the time is up, then reports what
 * remains. armDeadline instead leaves the work to SIGALRM, whose handler prints the threads and
 * exits with 1. Both walk the threads with ProcessThreads::forEach and tell the main one by its id
 * equalling the process id.
 */
#include "support/ThreadsLeft.h"

#include "platform/ProcessThreads.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace velmo::test {

namespace {

    // Plain write(2), since stdio is not async-signal-safe and onDeadline runs in a signal
    // handler.
    void writeText(const char* text) { (void)!::write(STDERR_FILENO, text, std::strlen(text)); }

    void writeNumber(long value)
    {
        char digits[24];
        int n = 0;
        // Digits come out lowest first, so 407 is stored as 7, 0, 4 and reversed below; do-while
        // makes 0 print one digit. The value must not be negative.
        do
            digits[n++] = char('0' + value % 10);
        while ((value /= 10) > 0);
        char text[24];
        for (int i = 0; i < n; ++i)
            text[i] = digits[n - 1 - i];
        text[n] = 0;
        writeText(text);
    }

    void onDeadline(int)
    {
        writeText("\nvelmo tests: the test program ran out of time; its threads:\n");
        ProcessThreads::forEach(
            [](const ProcessThreads::Thread& thread, void*) {
                writeText("  ");
                writeNumber(thread.id);
                writeText(" ");
                writeText(thread.name);
                writeText(thread.id == ::getpid()            ? " (main)\n"
                        : ProcessThreads::isOwn(thread.name) ? " (the program's own)\n"
                                                             : "\n");
            },
            nullptr);
        ::_exit(1);
    }

} // namespace

std::vector<ThreadsLeft::Thread> ThreadsLeft::ofOurOwn()
{
    std::vector<Thread> threads;
    // The vector travels through the context pointer because the lambda captures nothing.
    ProcessThreads::forEach(
        [](const ProcessThreads::Thread& thread, void* context) {
            if (thread.id != ::getpid() && ProcessThreads::isOwn(thread.name))
                static_cast<std::vector<Thread>*>(context)->push_back({ thread.id, thread.name });
        },
        &threads);
    return threads;
}

bool ThreadsLeft::noneAfter(double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::vector<Thread> left = ofOurOwn();
    while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        left = ofOurOwn();
    }
    if (left.empty())
        return true;
    std::fprintf(
        stderr, "velmo tests: %zu thread(s) of the program's own still running after its tests:\n", left.size());
    for (const Thread& thread : left)
        std::fprintf(stderr, "  %d %s\n", int(thread.id), thread.name.c_str());
    std::fprintf(stderr, "End and join every thread the code or a test starts before the program ends.\n");
    return false;
}

void ThreadsLeft::armDeadline(unsigned seconds)
{
    // strtoul turns text without a number into 0, which therefore sets no deadline.
    if (seconds == 0)
        return;
    struct sigaction action { };
    action.sa_handler = onDeadline;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr);
    ::alarm(seconds);
}

} // namespace velmo::test
