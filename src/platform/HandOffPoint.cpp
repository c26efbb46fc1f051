/*
 * post() stores a job before queuing one runNext() call for it, so no call finds the queue empty.
 */
#include "platform/HandOffPoint.h"

#include <QMetaObject>

namespace velmo {

HandOffPoint::HandOffPoint(QObject* parent)
    : QObject(parent)
{
}

void HandOffPoint::post(std::function<void()> job)
{
    m_jobs.push(std::move(job));
    QMetaObject::invokeMethod(this, "runNext", Qt::QueuedConnection);
}

void HandOffPoint::runNext() { m_jobs.runNext(); }

} // namespace velmo
