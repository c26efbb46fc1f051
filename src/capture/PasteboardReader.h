#pragma once

#include "platform/HandOffPoint.h"

#include <QObject>
#include <QThread>
#include <functional>

namespace velmo {

// The monitor's private serial executor: runs read jobs one after another on its own thread. Lives as
// long as its monitor; destroying it waits for the running job, which every read time-out bounds.
class PasteboardReader {
public:
    PasteboardReader();
    ~PasteboardReader();

    // Runs `job` on the reader thread after every job given before it; the job posts its own result back.
    void run(std::function<void()> job);

private:
    QThread m_thread;
    // Lives on the reader thread: jobs wait in it, and the thread's event loop is only told that one is due.
    HandOffPoint* m_worker;
};

} // namespace velmo
