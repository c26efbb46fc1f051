#pragma once

#include <QString>
#include <QStringList>

namespace velmo {

// Turns a host name into numeric addresses. Blocking, and it may hang: callers go through HostVetting,
// which runs it off their thread with a time limit. Implementations are callable from any thread.
class HostResolver {
public:
    virtual ~HostResolver() = default;
    // The numeric form of every address the name resolves to, in the resolver's order, each cut at a "%"
    // zone; empty when the name does not resolve.
    virtual QStringList lookup(const QString& host) = 0;
};

} // namespace velmo
