#include "platform/MemoryReturn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace velmo;

namespace {

// In a fresh process, several threads trim at the same moment. Each try is a child forked before any trim, so the
// C library's heap is as unused as at a program's start; under a sanitizer (which serves malloc itself) that is
// where a trim used to crash, walking bins another thread was still setting up.
int trimAtOnceInAFreshProcess(int threads)
{
    const pid_t child = ::fork();
    if (child == 0) {
        std::atomic<int> ready { 0 };
        std::atomic<bool> go { false };
        std::vector<std::thread> trimming;
        for (int i = 0; i < threads; ++i)
            trimming.emplace_back([&] {
                ready.fetch_add(1);
                while (!go.load())
                    ;
                MemoryReturn::trim();
            });
        while (ready.load() < threads)
            ;
        go.store(true);
        for (std::thread& t : trimming)
            t.join();
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return status;
}

} // namespace

TEST(MemoryReturnTest, TrimsOnManyThreadsAtOnceInAFreshProcess)
{
    for (int tryNumber = 0; tryNumber < 20; ++tryNumber) {
        const int status = trimAtOnceInAFreshProcess(8);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "try " << tryNumber << ": the child ended with status " << status;
    }
}
