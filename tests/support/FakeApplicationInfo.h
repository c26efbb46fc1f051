#pragma once

#include "platform/ApplicationInfo.h"

#include <QHash>

namespace velmo::test {

// Executables by process id, as the test sets them; counts the questions asked.
class FakeApplicationInfo : public ApplicationInfo {
public:
    std::optional<QString> executablePath(qint64 pid) override
    {
        ++queries;
        auto it = executables.constFind(pid);
        if (it == executables.constEnd())
            return std::nullopt;
        return it.value();
    }

    QHash<qint64, QString> executables;
    int queries = 0;
};

} // namespace velmo::test
