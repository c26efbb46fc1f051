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
    m_jobs.push(std::move(job));
    QMetaObject::invokeMethod(
        m_worker, [this] { m_jobs.runNext(); }, Qt::QueuedConnection);
}

} // namespace velmo
