#pragma once

#include "platform/HandOffPoint.h"

#include <QObject>
#include <QThread>
#include <functional>
#include <stop_token>

namespace velmo {

// The monitor's private serial executor: runs read jobs one after another on its own thread. Lives as
// long as its monitor; destroying it tells the running job to stop (through stopToken()) and waits for it.
class PasteboardReader {
public:
    PasteboardReader();
    ~PasteboardReader();

    // Runs `job` on the reader thread after every job given before it; the job posts its own result back.
    void run(std::function<void()> job);
    // What jobs hand to the read handles they open: requested when the reader goes, so that a read under way
    // ends soon instead of running out its time-outs.
    std::stop_token stopToken() const { return m_stop.get_token(); }

private:
    QThread m_thread;
    std::stop_source m_stop;
    // Lives on the reader thread: jobs wait in it, and the thread's event loop is only told that one is due.
    HandOffPoint* m_worker;
};

} // namespace velmo
