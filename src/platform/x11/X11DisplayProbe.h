#pragma once

#include <QByteArray>

namespace velmo {

// Tells whether an X server can be reached before Qt opens its own connection, which ends the process
// when there is none. Any thread.
class X11DisplayProbe {
public:
    // True when a connection to the display (empty: the one $DISPLAY names) opens.
    static bool reachable(const QByteArray& displayName);
};

} // namespace velmo
