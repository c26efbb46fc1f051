#pragma once

#include <QList>
#include <QtGlobal>

namespace velmo {

// A process and every process it started (their children included), as /proc shows them now: how much memory
// they hold together, and an end to all of them at once. Any thread.
class ProcessTree {
public:
    // The process first, then its descendants; empty when the process is gone.
    static QList<qint64> members(qint64 pid);
    // The resident memory of these processes together, in bytes (processes gone meanwhile count nothing).
    static qint64 residentBytes(const QList<qint64>& members);
    // SIGKILL to each of them.
    static void killAll(const QList<qint64>& members);
};

} // namespace velmo
