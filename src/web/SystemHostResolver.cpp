/*
 * Asks the system for a host's addresses, blocking until it answers, and returns them as text; a
 * failed lookup gives an empty list.
 */
#include "web/SystemHostResolver.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/types.h>

namespace velmo {

QStringList SystemHostResolver::lookup(const QString& host)
{
    QStringList out;
    const QByteArray node = host.toUtf8();
    // The system call takes a C string, which would end at an embedded null and look up a shorter
    // name.
    if (node.isEmpty() || node.contains('\0'))
        return out;
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(node.constData(), nullptr, &hints, &list) != 0 || !list) {
        if (list)
            freeaddrinfo(list);
        return out;
    }
    for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
        char text[1025] = {};
        if (getnameinfo(entry->ai_addr, entry->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
            continue;
        // Drops the zone of a scoped address: fe80::1%eth0 becomes fe80::1.
        out.append(QString::fromUtf8(text).section(u'%', 0, 0));
    }
    freeaddrinfo(list);
    return out;
}

} // namespace velmo
