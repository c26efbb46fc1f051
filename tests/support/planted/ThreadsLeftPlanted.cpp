// A test program that breaks the test main's rule on threads on purpose, one way a test, for
// tests/support/test-planted.py: each test is run alone and the program's end is read.
#include <QThread>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <pthread.h>
#include <thread>

namespace {

std::atomic<bool> g_stop { false };

void idleUntilStopped()
{
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST(ThreadsLeftPlanted, JoinsItsThread)
{
    std::thread worker([] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
    worker.join();
}

TEST(ThreadsLeftPlanted, LeavesANamedThread)
{
    std::thread([] {
        ::pthread_setname_np(::pthread_self(), "velmo-planted");
        idleUntilStopped();
    }).detach();
}

TEST(ThreadsLeftPlanted, LeavesAQThread)
{
    auto* thread = QThread::create(idleUntilStopped);
    thread->setObjectName(QStringLiteral("velmo-qthread"));
    thread->start();
}

TEST(ThreadsLeftPlanted, FailsHalfwayWithAThreadRunning)
{
    auto* worker = new std::thread([] {
        ::pthread_setname_np(::pthread_self(), "velmo-halfway");
        idleUntilStopped();
    });
    ASSERT_TRUE(false) << "planted failure before the join";
    g_stop = true;
    worker->join();
    delete worker;
}

TEST(ThreadsLeftPlanted, Hangs)
{
    std::thread([] {
        ::pthread_setname_np(::pthread_self(), "velmo-hanging");
        idleUntilStopped();
    }).detach();
    for (;;)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace
