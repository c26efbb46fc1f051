#pragma once

#include <QString>
#include <optional>

namespace velmo {

// What the system tells about a running process beyond its windows. Safe on any thread.
class ApplicationInfo {
public:
    virtual ~ApplicationInfo() = default;

    // The absolute path of the process's executable; none when the process is gone or cannot be inspected.
    virtual std::optional<QString> executablePath(qint64 pid) = 0;
};

} // namespace velmo
