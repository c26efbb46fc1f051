#include "platform/ProcessTree.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <csignal>
#include <unistd.h>

namespace velmo {

namespace {

    // The fields of /proc/<pid>/stat after the command name (which may hold spaces and parentheses): the
    // state first, then the parent.
    QList<QByteArray> processTreeStatFields(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return {};
        const QByteArray line = stat.readAll();
        const qsizetype nameEnd = line.lastIndexOf(')');
        if (nameEnd < 0)
            return {};
        return line.mid(nameEnd + 1).simplified().split(' ');
    }

} // namespace

QList<qint64> ProcessTree::members(qint64 pid)
{
    if (pid <= 0 || processTreeStatFields(pid).isEmpty())
        return {};
    QList<qint64> found { pid };
    // Each thread's children as the kernel lists them; a kernel without these lists is searched whole.
    if (QFile::exists(QStringLiteral("/proc/%1/task/%1/children").arg(pid))) {
        for (qsizetype i = 0; i < found.size(); ++i) {
            const QString tasks = QStringLiteral("/proc/%1/task").arg(found.at(i));
            for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                QFile list(tasks + QLatin1Char('/') + task + QStringLiteral("/children"));
                if (!list.open(QIODevice::ReadOnly))
                    continue;
                for (const QByteArray& child : list.readAll().simplified().split(' '))
                    if (const qint64 other = child.toLongLong(); other > 0 && !found.contains(other))
                        found.append(other);
            }
        }
        return found;
    }
    QMultiHash<qint64, qint64> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 other = entry.toLongLong(&number);
        if (!number)
            continue;
        const QList<QByteArray> fields = processTreeStatFields(other);
        if (fields.size() > 1)
            children.insert(fields.at(1).toLongLong(), other);
    }
    for (qsizetype i = 0; i < found.size(); ++i) {
        const QList<qint64> next = children.values(found.at(i));
        for (const qint64 child : next)
            if (!found.contains(child))
                found.append(child);
    }
    return found;
}

qint64 ProcessTree::residentBytes(const QList<qint64>& members)
{
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    qint64 total = 0;
    for (const qint64 pid : members) {
        // The second field of statm: resident pages.
        QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
        if (!statm.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
        if (fields.size() > 1)
            total += fields.at(1).toLongLong() * page;
    }
    return total;
}

void ProcessTree::killAll(const QList<qint64>& members)
{
    for (const qint64 pid : members)
        if (pid > 0)
            ::kill(pid_t(pid), SIGKILL);
}

} // namespace velmo
