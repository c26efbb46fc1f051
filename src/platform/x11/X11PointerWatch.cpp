/*
 * Starts are counted: the first one opens the connection if needed and selects raw presses, and
 * the stop that brings the count back to zero deselects them. In between, a socket notifier calls
 * readEvents whenever the connection has data, and that turns a batch of events into at most one
 * pressed() signal. The connection outlives a stop, so a later start only has to select again.
 */
#include "platform/x11/X11PointerWatch.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace velmo {

namespace {
    Q_LOGGING_CATEGORY(lcPointerWatch, "app.velmo.pointer")
} // namespace

struct X11PointerWatch::Connection {
    Display* display = nullptr;
    int opcode = 0;
    std::unique_ptr<QSocketNotifier> notifier;
    ~Connection()
    {
        // The notifier watches the display's socket, so it must go before the display closes that
        // descriptor; as a member it would otherwise be destroyed after this body.
        notifier.reset();
        if (display)
            XCloseDisplay(display);
    }
};

X11PointerWatch::X11PointerWatch(QObject* parent)
    : PointerWatch(parent)
{
}

X11PointerWatch::~X11PointerWatch() = default;

bool X11PointerWatch::isAvailable() const { return !m_failed; }

bool X11PointerWatch::open()
{
    if (m_connection)
        return true;
    // A failure is remembered, so later starts neither try again nor repeat the warning.
    if (m_failed)
        return false;
    auto connection = std::make_unique<Connection>();
    connection->display = XOpenDisplay(nullptr);
    int event = 0, error = 0;
    int major = 2, minor = 0;
    if (!connection->display
        || !XQueryExtension(connection->display, "XInputExtension", &connection->opcode, &event, &error)
        || XIQueryVersion(connection->display, &major, &minor) != Success) {
        qCWarning(lcPointerWatch) << "no X Input 2: clicks in other applications do not close popovers";
        m_failed = true;
        return false;
    }
    connection->notifier
        = std::make_unique<QSocketNotifier>(ConnectionNumber(connection->display), QSocketNotifier::Read);
    connect(connection->notifier.get(), &QSocketNotifier::activated, this, &X11PointerWatch::readEvents);
    m_connection = std::move(connection);
    return true;
}

void X11PointerWatch::select(bool on)
{
    // An empty mask deselects, so the same request serves both switching on and switching off.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on)
        XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof(bits);
    mask.mask = bits;
    Display* display = m_connection->display;
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    // No reply is awaited here, so without the flush the request could stay in Xlib's buffer.
    XFlush(display);
}

void X11PointerWatch::start()
{
    // The count rises even when opening fails, which keeps each stop() paired with its start().
    if (++m_starts > 1 || !open())
        return;
    select(true);
}

void X11PointerWatch::stop()
{
    if (m_starts == 0 || --m_starts > 0 || !m_connection)
        return;
    select(false);
    // The count is already zero here, so readEvents empties the queue without emitting.
    readEvents(); // drop what came before the stop
}

void X11PointerWatch::readEvents()
{
    Display* display = m_connection->display;
    bool pressed = false;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        XGenericEventCookie* cookie = &event.xcookie;
        // The event's data is fetched last, only for events of this extension; those that leave
        // here hold nothing to free.
        if (cookie->type != GenericEvent || cookie->extension != m_connection->opcode
            || !XGetEventData(display, cookie))
            continue;
        if (cookie->evtype == XI_RawButtonPress) {
            const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
            // Buttons 4 to 7 are the wheel's steps.
            if (raw->detail < 4 || raw->detail > 7)
                pressed = true;
        }
        XFreeEventData(display, cookie);
    }
    // Emitted after the loop, so a handler that calls stop() re-enters this method with no event
    // in hand. Three clicks read in one pass give one signal.
    if (pressed && m_starts > 0)
        Q_EMIT this->pressed();
}

} // namespace velmo
