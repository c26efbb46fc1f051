#pragma once

#include "web/HostResolver.h"

namespace velmo {

// The system resolver (getaddrinfo: any address family, stream sockets), each answer in numeric form. Any thread.
class SystemHostResolver final : public HostResolver {
public:
    QStringList lookup(const QString& host) override;
};

} // namespace velmo
