/*
 * Finds a process's executable by following its /proc link; a pid below 1 or an unresolved link
 * gives nothing.
 */
#include "platform/freedesktop/ProcApplicationInfo.h"

#include <QFileInfo>

namespace velmo {

std::optional<QString> ProcApplicationInfo::executablePath(qint64 pid)
{
    if (pid <= 0)
        return std::nullopt;
    const QString target = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (target.isEmpty())
        return std::nullopt;
    return target;
}

} // namespace velmo
