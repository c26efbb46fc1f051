/*
 * Queues jobs to a worker object that lives on a thread owned by the reader.
 */
#include "capture/PasteboardReader.h"

namespace velmo {

PasteboardReader::PasteboardReader()
    : m_worker(new HandOffPoint)
{
    m_thread.setObjectName(QStringLiteral("velmo-reader"));
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

PasteboardReader::~PasteboardReader()
{
    // Requested before the wait, since wait() blocks until the running job has returned.
    m_stop.request_stop();
    m_thread.quit();
    m_thread.wait();
}

void PasteboardReader::run(std::function<void()> job) { m_worker->post(std::move(job)); }

} // namespace velmo
