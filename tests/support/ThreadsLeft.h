#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace velmo::test {

// The threads a test program leaves behind when its tests are over. A thread of the program's own (one the code
// or a test started, named "velmo-…", or a Qt thread or pool thread of its) must be ended and joined before main
// returns: one still starting or ending while the leak checker stops the process at exit brings the checker down,
// and one still at work races the static destructors. Threads of the libraries (the D-Bus connection, GLib's,
// GStreamer's) end with them and are not counted. Main thread.
class ThreadsLeft {
public:
    struct Thread {
        pid_t id = 0;
        std::string name;
    };

    // The program's own threads running now, other than the main thread.
    static std::vector<Thread> ofOurOwn();
    // Waits up to `seconds` for the program's own threads to end (one that was joined may still be leaving the
    // kernel's list for a moment), then names those left on standard error. True when none is left.
    static bool noneAfter(double seconds);
    // Ends the program with a failure after `seconds`, naming every thread it then has: a test that hangs ends
    // itself, before the test runner's time-out kills it without a word. 0 arms nothing.
    static void armDeadline(unsigned seconds);
};

} // namespace velmo::test
