#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace velmo {

// Jobs handed from one thread to another, in order, under a plain lock. The handing side pushes a job and then
// tells the other thread (through its event queue or a thread pool) that one is due; each telling runs the
// oldest job left. Qt's queue and pool order the hand-off as well, but inside a library the thread checker
// cannot see into: through this lock it sees what a job carries arrive whole.
class HandOffQueue {
public:
    HandOffQueue() = default;
    // Under the lock as well: the queue may go on another thread than the one that handed over its last job.
    ~HandOffQueue()
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.clear();
    }
    HandOffQueue(const HandOffQueue&) = delete;
    HandOffQueue& operator=(const HandOffQueue&) = delete;

    void push(std::function<void()> job)
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }

    // Runs the oldest job left, if any, outside the lock.
    void runNext()
    {
        std::function<void()> job;
        {
            const std::lock_guard lock(m_mutex);
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_jobs;
};

} // namespace velmo
