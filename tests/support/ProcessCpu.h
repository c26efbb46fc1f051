#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace velmo::test {

// The CPU time a process has used so far, in clock ticks (user and system, from /proc/PID/stat); -1 when the
// process is gone. A helper that has used some is past its start-up and at work.
inline long long processCpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The name in parentheses may hold spaces: the fields are counted after its closing one.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // After the name: state(0) ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime(11) stime(12).
    if (fields.size() < 13)
        return -1;
    return fields.at(11).toLongLong() + fields.at(12).toLongLong();
}

} // namespace velmo::test
