#pragma once

#include "platform/HandOffQueue.h"

#include <QObject>
#include <functional>

namespace velmo {

// Runs jobs handed over from any thread on the thread this object lives on, in order. The job travels through
// a plain lock (HandOffQueue) and the event queue only carries a call by name, made inside Qt's library: the
// thread checker sees the whole hand-off, where a queued functor would be built in our code and run after a
// wake-up it cannot see. A job posted after the object is gone is never run; the owner keeps it alive while
// other threads may post.
class HandOffPoint final : public QObject {
    Q_OBJECT
public:
    explicit HandOffPoint(QObject* parent = nullptr);

    // Any thread.
    void post(std::function<void()> job);

private Q_SLOTS:
    void runNext();

private:
    HandOffQueue m_jobs;
};

} // namespace velmo
