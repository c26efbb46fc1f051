#include "platform/freedesktop/InotifyEvents.h"

#include <QFile>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace velmo {

QList<InotifyEvent> readInotifyEvents(int inotify)
{
    QList<InotifyEvent> events;
    if (inotify < 0)
        return events;
    // Room for many events at once; a single one needs at most sizeof(inotify_event) + NAME_MAX + 1.
    alignas(struct inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(inotify, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(struct inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            at += ssize_t(sizeof(struct inotify_event)) + event->len;
            // The name is padded with NULs up to its length.
            events.append({ event->wd, event->mask, event->len ? QFile::decodeName(event->name) : QString() });
        }
    }
    return events;
}

} // namespace velmo
