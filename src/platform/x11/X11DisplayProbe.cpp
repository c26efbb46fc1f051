/*
 * Opens a throwaway xcb connection and reports whether it came up without an error, releasing it
 * either way, as even a failed connection has to be.
 */
#include "platform/x11/X11DisplayProbe.h"

#include <xcb/xcb.h>

namespace velmo {

bool X11DisplayProbe::reachable(const QByteArray& displayName)
{
    xcb_connection_t* connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr);
    const bool open = connection && xcb_connection_has_error(connection) == 0;
    if (connection)
        xcb_disconnect(connection);
    return open;
}

} // namespace velmo
