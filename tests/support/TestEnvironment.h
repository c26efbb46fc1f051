#pragma once

#include <string>
#include <sys/types.h>

namespace velmo::test {

// The surroundings of a test program, the same on every machine: the suite's own fonts, the C.UTF-8 locale,
// private home and XDG folders, no desktop session's settings, and a session bus of its own that starts no
// desktop service. Set up by the test main before the application exists; main thread.
class TestEnvironment {
public:
    // `withBus` false leaves the bus out (a program that only lists its tests).
    explicit TestEnvironment(bool withBus);
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

private:
    void startBus();
    void stopBus();

    std::string m_folder;
    pid_t m_bus = -1;
};

} // namespace velmo::test
