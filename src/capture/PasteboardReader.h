#pragma once

#include <QObject>
#include <QThread>
#include <deque>
#include <functional>
#include <mutex>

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
    void runNext();

    QThread m_thread;
    QObject* m_worker;
    // Jobs wait here, and the thread's event loop is only told that one is due: a job handed over under
    // this lock is seen as handed over by ThreadSanitizer too, which cannot see into Qt's event queue.
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_jobs;
};

} // namespace velmo
