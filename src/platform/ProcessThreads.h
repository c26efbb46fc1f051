#pragma once

#include <chrono>
#include <sys/types.h>

namespace velmo {

// The threads of this process as the kernel lists them now, read with system calls alone so that a signal
// handler may list them too; and a wait at exit for the threads whose end trails the code that stopped them.
// Qt lets its threads go without joining them: QThread::wait() returns before the system thread has finished
// its own clean-up, so a thread stopped on the way out may still be ending while the exit handlers run (the
// sanitizers' leak check among them, which cannot scan a thread half gone). Any thread.
class ProcessThreads {
public:
    struct Thread {
        pid_t id = 0;
        char name[16] = {}; // as the kernel keeps it: at most 15 bytes
    };

    // Calls `visit` for each thread, `context` passed on; false when the list could not be read.
    static bool forEach(void (*visit)(const Thread& thread, void* context), void* context);
    // Whether a thread of that name is one of the program's own: every thread the program starts is named
    // "velmo-…" (a Qt thread or pool thread left unnamed counts too). A thread without a name takes the name of
    // the one that started it, and libraries start such threads (GStreamer's device monitor): those are not
    // counted.
    static bool isOwn(const char* name);
    // Whether a thread of that name is one Qt started, named after its class ("QDBusConnection", "QXcbEventQueue").
    static bool isQts(const char* name);
    // Waits until no thread but the caller is the program's own or Qt's, at most `bound`; false when some remain.
    // The threads of other libraries (GLib's, the sound server's) live as long as the process and are not awaited.
    static bool awaitEnded(std::chrono::milliseconds bound);
    // Registers, once, an exit handler that waits a short while for the threads stopped on the way out to end:
    // called first thing in main, so that it runs after the exit handlers of what main built (Qt's global
    // objects among them, whose threads they stop) and before those registered earlier (the leak check's).
    static void awaitEndsAtExit();
};

} // namespace velmo
