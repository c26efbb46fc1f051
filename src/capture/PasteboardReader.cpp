#include "capture/PasteboardReader.h"

#include <QMetaObject>

namespace velmo {

PasteboardReader::PasteboardReader()
    : m_worker(new QObject)
{
    m_thread.setObjectName(QStringLiteral("PasteboardReader"));
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

PasteboardReader::~PasteboardReader()
{
    m_thread.quit();
    m_thread.wait();
}

void PasteboardReader::run(std::function<void()> job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    QMetaObject::invokeMethod(
        m_worker, [this] { runNext(); }, Qt::QueuedConnection);
}

// One call per job given, in order, so each call takes the oldest job left.
void PasteboardReader::runNext()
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

} // namespace velmo
