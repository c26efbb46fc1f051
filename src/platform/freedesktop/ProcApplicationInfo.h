#pragma once

#include "platform/ApplicationInfo.h"

namespace velmo {

// Reads a process's executable from /proc. Safe on any thread.
class ProcApplicationInfo final : public ApplicationInfo {
public:
    std::optional<QString> executablePath(qint64 pid) override;
};

} // namespace velmo
