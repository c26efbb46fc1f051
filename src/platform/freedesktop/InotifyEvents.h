#pragma once

#include <QList>
#include <QString>
#include <cstdint>

namespace velmo {

// One change that inotify told of: the watch it came through, what happened (IN_* bits) and the name of the
// entry inside a watched folder (empty for the folder itself).
struct InotifyEvent {
    int watch = -1;
    uint32_t mask = 0;
    QString name;
};

// Reads every event waiting on a non-blocking inotify descriptor, in the order inotify gave them, until none is
// left; reads interrupted by a signal are retried. Empty when nothing waits or the descriptor is not valid.
QList<InotifyEvent> readInotifyEvents(int inotify);

} // namespace velmo
